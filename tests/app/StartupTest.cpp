#include "app/Startup.h"
#include "ChildDesk.h"
#include "EffectiveUser.h"
#include "EngineWords.h"
#include "Fixture.h"
#include "HeldLock.h"
#include "ProgramLog.h"
#include "RegisterJournals.h"
#include "ShareReads.h"
#include "SmallDisk.h"
#include "WindowClick.h"
#include "app/DatabaseStart.h"
#include "app/FrmTrelossa.h"
#include "app/ReceiptStart.h"
#include "common/DatabaseDamage.h"
#include "common/ProcessState.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "payments/Ricevute.h"
#include "payments/StampaRicevuta.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "platform/Printer.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using app::FrmTrelossa;
using common::ImpostazioniProgramma;
using platform::Answer;

namespace {

const QString kMainDb = QStringLiteral("RidevoRereruza.mdb");
// What the operator reads of a register the engine finds damaged, and of one another desk's long
// write holds.
const QString kDamaged = QStringLiteral("il file è danneggiato, o non è un database: va sostituito con "
                                        "l'ultima copia buona del database, a programma chiuso; poi avviare "
                                        "di nuovo il programma");
const QString kBusy =
    QStringLiteral("il database è occupato da un'altra postazione, o da un altro programma, "
                   "che vi sta eseguendo un'operazione lunga (come la cancellazione dello "
                   "storico dei passaggi); riavviare il programma quando sarà finita");

class StartupTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        ends = 0;
        unlocked.clear();
        app::setEndProgramHandler([this](int) { ++ends; });
        FrmTrelossa::setUnlockHandler([this](int reader) { unlocked.push_back(reader); });
    }
    void TearDown() override {
        Fixture::TearDown();
        FrmTrelossa::setUnlockHandler(nullptr);
        app::setEndProgramHandler(nullptr);
        app::releaseSingleStart();
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
        platform::closeDatabase(QString::fromLatin1(common::kReportsConnection));
        common::resetImpostazioniProgramma();
    }

    // A new start on an empty program folder, within one test.
    void restart() {
        TearDown();
        for (const QString& f : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(path(f));
        dialogs.clear();
        SetUp();
    }

    void writeIni(const QByteArray& content) {
        writeFile(QString::fromLatin1(common::kSettingsFileName), content);
    }

    // A main database whose Varie row holds the stored first number and last receipt.
    void makeVarie(int S, const QString& U) {
        {
            auto db = platform::openDatabase("setup", path(kMainDb), common::mainMigrations());
            platform::exec(db, "UPDATE Varie SET InizioRicevute = ?, ultimaricevuta = ?", {S, U});
        }
        platform::closeDatabase("setup");
    }

    QVariantList varie(const QString& columns) {
        auto db = QSqlDatabase::database(QString::fromLatin1(common::kMainConnection));
        QSqlQuery q = platform::exec(db, "SELECT " + columns + " FROM Varie");
        QVariantList values;
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i);
        return values;
    }

    FrmTrelossa* load() { return platform::Forms::load<FrmTrelossa>(FrmTrelossa::kName); }

    int ends = 0;
    std::vector<int> unlocked;
};

} // namespace

TEST_F(StartupTest, SecondStartIsRefusedBeforeAnythingIsOpened) {
    platform::SingleStartLock firstCopy;
    ASSERT_EQ(firstCopy.acquire(app::singleStartLockPath()), platform::SingleStartLock::Result::Acquired);

    dialogs.expectMessage("PROGRAMMA GIA' ATTIVO");
    FrmTrelossa* w = load();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->startRefused());
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(app::programEnded());
    EXPECT_EQ(dialogs.messages().front().buttons, platform::Buttons::Ok);
    EXPECT_EQ(dialogs.messages().front().icon, platform::Icon::None);
    EXPECT_FALSE(QFile::exists(path(kMainDb)));
    EXPECT_FALSE(QSqlDatabase::contains(QString::fromLatin1(common::kMainConnection)) &&
                 QSqlDatabase::database(QString::fromLatin1(common::kMainConnection), false).isOpen());

    // The first copy keeps its lock, and its settings file is left alone.
    platform::SingleStartLock third;
    EXPECT_EQ(third.acquire(app::singleStartLockPath()), platform::SingleStartLock::Result::HeldByAnother);
    platform::Forms::unload(FrmTrelossa::kName);
    EXPECT_FALSE(QFile::exists(common::settingsFilePath()));
    EXPECT_EQ(ends, 1);
}

TEST_F(StartupTest, FreshStartCreatesTheDatabaseAndFillsTheWindow) {
    writeIni("[Impostazioni]\nPolling=3\nOnLine=No\n");
    // The opposite of what the start sets, so the check below sees the start's doing.
    common::BeepAttivo = false;
    common::SuonoAttivo = true;
    // A settings file without its database: the operator agrees to an empty one.
    dialogs.expectMessage(app::missingDatabaseQuestion(path(kMainDb)), Answer::Yes);
    FrmTrelossa* w = load();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->startRefused());
    EXPECT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(w->windowTitle().endsWith(" Versione " + app::programVersion()));
    EXPECT_TRUE(w->windowTitle().startsWith(QString::fromLatin1(app::kEditionTitle)));
    EXPECT_TRUE(common::BeepAttivo);
    EXPECT_FALSE(common::SuonoAttivo);
    EXPECT_FALSE(ImpostazioniProgramma.OnLine); // from the settings file

    auto db = QSqlDatabase::database(QString::fromLatin1(common::kMainConnection));
    for (const char* table :
         {"Varie", "Transiti", "Anagrafica", "AbbonamentiClienti", "IscrizioniAttività", "Turni", "Lettori"})
        EXPECT_TRUE(db.tables().contains(QString::fromUtf8(table))) << table;
    EXPECT_EQ(varie("riga1IntRicevuta, riga2IntRicevuta, riga3IntRicevuta, riga4IntRicevuta, InizioRicevute"),
              (QVariantList{" ", " ", " ", " ", 1}));

    EXPECT_TRUE(w->dataRicevute()->hasCurrent());
    EXPECT_EQ(w->data2()->recordSource(), "Transiti");
    EXPECT_EQ(w->findChild<platform::DataControl*>("AdoTurni")->recordSource(), "select * from Turni  ");
    EXPECT_EQ(w->findChild<QTimer*>("Timer2")->interval(), 3000);
    EXPECT_EQ(w->picture1LeftTwips(), 8500);
    EXPECT_EQ(w->picture4LeftTwips(), 7500);
    EXPECT_TRUE(w->control("Picture3")->isHidden());
}

// A payment reported saved stays saved through a power cut: both files the start opens sync the
// journal's deletion, the commit itself, as well.
TEST_F(StartupTest, TheStartsDatabasesKeepEveryCommitThroughAPowerCut) {
    load();
    for (const char* connection : {common::kMainConnection, common::kReportsConnection}) {
        const QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(connection), false);
        ASSERT_TRUE(db.isOpen()) << connection;
        EXPECT_EQ(platform::scalar(db, "PRAGMA synchronous").toInt(), 3) << connection;
    }
}

// From the removable-disk folder on, a failing step is skipped without a message.
TEST_F(StartupTest, UnopenableDatabaseIsReportedAndPassedOver) {
    writeFile("blocco", "not a folder");
    writeIni("[Server]\nDirDB=" + path("blocco").toUtf8() + "\n[Impostazioni]\nChip=Si\n");
    dialogs.expectMessage(
        app::unusableDatabaseMessage(QDir(path("blocco")).filePath(kMainDb), "il file non esiste"));
    // No register open: no numbering of its to reconcile, so no question about it.
    FrmTrelossa* w = load();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(ImpostazioniProgramma.Chip);
    EXPECT_EQ(ImpostazioniProgramma.InizioRicevute, 1);
    EXPECT_TRUE(w->windowTitle().contains(" Versione "));
    EXPECT_FALSE(w->dataRicevute()->hasCurrent());
}

// A table that cannot be opened leaves the other controls bound: Varie still gets its header lines
// and its numbering is still checked.
TEST_F(StartupTest, UnusableTransitiLeavesTheReceiptRowBound) {
    writeIni("[Impostazioni]\nInizioRicevute=40\n");
    makeVarie(40, "12/2024");
    {
        auto db = platform::openDatabase("setup", path(kMainDb), common::mainMigrations());
        platform::exec(db, "DROP TABLE Transiti");
    }
    platform::closeDatabase("setup");
    writeFile("IntestazioneRicevute.txt", "Riga\n");
    FrmTrelossa* w = load();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_TRUE(w->dataRicevute()->hasCurrent());
    EXPECT_EQ(varie("riga1IntRicevuta, InizioRicevute"), (QVariantList{"Riga", 40}));
}

TEST_F(StartupTest, RemovableDiskFolderIsRememberedButNotUsed) {
    QDir(folder.path()).mkpath("Windows");
    writeFile("Windows/percorso.txt", "\"E:\\dati, copia\",altro\r\nseconda\r\n");
    load();
    EXPECT_EQ(ImpostazioniProgramma.CartellaDiscoMobile, "E:\\dati, copia");
    EXPECT_EQ(ImpostazioniProgramma.PercorsoDBPrincipale, path(kMainDb));
    EXPECT_FALSE(ImpostazioniProgramma.DiscoMobilePresente);
}

TEST_F(StartupTest, HeaderLinesAreCopiedIntoVarie) {
    const QByteArray longLine(60, 'x');
    writeFile("IntestazioneRicevute.txt", "Palestra Azzurra\r\n" + longLine + "\r\n");
    load();
    EXPECT_EQ(varie("riga1IntRicevuta, riga2IntRicevuta, riga3IntRicevuta, riga4IntRicevuta"),
              (QVariantList{"Palestra Azzurra", QString(50, 'x'), " ", " "}));
}

TEST(ReceiptHeader, LinesOfTheFile) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("h.txt");
    EXPECT_EQ(app::receiptHeaderLines(file), (std::array<QString, 4>{" ", " ", " ", " "}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("uno\n\ntre\rquattro\ncinque\n");
    f.close();
    EXPECT_EQ(app::receiptHeaderLines(file), (std::array<QString, 4>{"uno", "", "tre", "quattro"}));
}

namespace {

// The start with the stored first number S and last receipt U against N in the settings; the clock
// stands in 2024.
struct NumberingCase {
    const char* name;
    int N;
    int S;
    const char* U;
    const char* question;
};

const NumberingCase kNumbering[] = {
    {"earlier year", 100, 1, "57/2023",
     "Richiesta modifica numero inizio ricevute per l' anno in corso a 100. Ciò provocherà mancato utilizzo "
     "delle numerazioni da 1 a 99. Modifica confermata ? "},
    {"same year, skipping", 100, 1, "57/2024",
     "Richiesta di continuare numerazione ricevute a partire da 100. Ciò provocherà mancato utilizzo delle "
     "numerazioni da 58 a 99. Modifica confermata ? "},
    {"same year, reusing", 20, 1, "57/2024",
     "Richiesta di continuare numerazione ricevute a partire da 20. Ciò provocherà riutilizzo delle "
     "numerazioni "
     "da 20 a 57. Modifica confermata ? "},
};

} // namespace

TEST_F(StartupTest, NumberingReconciliationWithYesAndNo) {
    for (const auto& c : kNumbering) {
        for (const Answer answer : {Answer::Yes, Answer::No}) {
            SCOPED_TRACE(std::string(c.name) + (answer == Answer::Yes ? " / Yes" : " / No"));
            restart();
            writeIni("[Impostazioni]\nInizioRicevute=" + QByteArray::number(c.N) + "\n");
            makeVarie(c.S, QString::fromLatin1(c.U));
            dialogs.expectMessage(QString::fromUtf8(c.question), answer);
            load();
            ASSERT_EQ(dialogs.messages().size(), 1u);
            EXPECT_EQ(dialogs.messages()[0].buttons, platform::Buttons::YesNo);
            EXPECT_EQ(dialogs.messages()[0].icon, platform::Icon::None);
            EXPECT_TRUE(dialogs.messages()[0].title.isEmpty());
            if (answer == Answer::Yes) {
                EXPECT_EQ(varie("InizioRicevute, ultimaricevuta"),
                          (QVariantList{c.N, QString::number(c.N - 1) + "/2024"}));
                EXPECT_EQ(ImpostazioniProgramma.InizioRicevute, c.N);
            } else {
                EXPECT_EQ(varie("InizioRicevute, ultimaricevuta"),
                          (QVariantList{c.S, QString::fromLatin1(c.U)}));
                EXPECT_EQ(ImpostazioniProgramma.InizioRicevute, c.S);
                // The file keeps its value, so a reload brings it back.
                EXPECT_EQ(
                    platform::ProfileFile(common::settingsFilePath()).read("Impostazioni", "InizioRicevute"),
                    QString::number(c.N));
            }
        }
    }
}

TEST_F(StartupTest, SameNumberAsksNothingAndStillSavesTheRow) {
    writeIni("[Impostazioni]\nInizioRicevute=40\n");
    makeVarie(40, "12/2024");
    writeFile("IntestazioneRicevute.txt", "Riga\n");
    load();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(varie("riga1IntRicevuta, InizioRicevute, ultimaricevuta"),
              (QVariantList{"Riga", 40, "12/2024"}));
}

namespace {

// Lines as tall as a 12-point line with generous leading, so no block's room is underestimated.
class TallLinePrinter : public platform::RecordingPrintDevice {
public:
    double lineHeight() override { return 6 * platform::kTwipsPerMillimetre; }
};

// Where one item's texts lie on the page, in millimetres: a character is given 2.6 mm, the width
// of a 12-point letter.
struct ItemArea {
    QString name;
    double left = 0, top = 0, right = 0, bottom = 0;
    bool overlaps(const ItemArea& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// The page's texts put together by item: each item begins with the text at its layout place, items
// in the order they are drawn. An item whose first text is not at its place is missing.
std::vector<ItemArea> itemAreas(const std::vector<platform::PrintedText>& page,
                                const std::vector<std::pair<QString, payments::Posizione>>& items,
                                double lineHeight) {
    std::vector<ItemArea> areas;
    size_t next = 0;
    for (const platform::PrintedText& t : page) {
        const double x = t.x / platform::kTwipsPerMillimetre;
        const double y = t.y / platform::kTwipsPerMillimetre;
        if (next < items.size() && qFuzzyCompare(1 + x, 1 + items[next].second.x) &&
            qFuzzyCompare(1 + y, 1 + items[next].second.y)) {
            areas.push_back({items[next].first, x, y, x, y});
            ++next;
        }
        if (areas.empty())
            continue;
        ItemArea& a = areas.back();
        a.left = std::min(a.left, x);
        a.right = std::max(a.right, x + 2.6 * t.text.size());
        a.bottom = std::max(a.bottom, y + lineHeight);
    }
    return areas;
}

} // namespace

// The new database's layout draws every item of a receipt, and of the layout's test page, at its
// place on an A4 sheet, no two items on the same room, the longest blocks included.
TEST_F(StartupTest, TheNewDatabasesLayoutPutsEveryItemApartOnAnA4Sheet) {
    load();
    const QSqlDatabase db = common::mainDatabase();
    const payments::LayoutRicevuta l = payments::leggiLayoutRicevuta(db);
    EXPECT_EQ(l.margineX, 0);
    EXPECT_EQ(l.margineY, 0);
    EXPECT_EQ(l.secondaRicevutaY, 0);
    const qint64 id = platform::insertRow(db, "Pagamenti_1",
                                          {{"Data", "2024-03-15"},
                                           {"numeroricevuta", "1/2024"},
                                           {"Cognome", "Bartolomei-Santacroce"},
                                           {"Nome", "Maria Vittoria"},
                                           {"CF", "BRTMVT80A41H501X"},
                                           {"Indirizzo", "Via dei Santissimi Quattro 112"},
                                           {"CAP", "00184"},
                                           {"Città", "Roma"},
                                           {"tipo_abbonamento", "Palestra e piscina open"},
                                           {"tipo_rata", "quadrimestrale"},
                                           {"fineperiodo", "2024-12-31"},
                                           {"Ricevutaannullata", 1},
                                           {"ImportoNormale", 1234.5},
                                           {"Importo", 1000}});
    const std::vector<std::pair<QString, payments::Posizione>> receipt = {
        {"TipoDocumento", l.tipoDocumento},
        {"DataRicevuta", l.dataRicevuta},
        {"NumeroRicevuta", l.numeroRicevuta},
        {"Intestatario", l.intestatario},
        {"Servizio", l.servizio},
        {"Importo", l.importo},
        {"Dovuto", l.dovuto},
        {"NonPagato", l.nonPagato},
        {"Pagato", l.pagato}};
    std::vector<std::pair<QString, payments::Posizione>> testPage = receipt;
    testPage.insert(testPage.begin() + 3, {"Emittente", l.emittente});

    TallLinePrinter printer;
    const struct {
        const char* name;
        std::function<void()> draw;
        const std::vector<std::pair<QString, payments::Posizione>>& items;
        int lines; // of the longest block
    } pages[] = {
        {"annulled fee", [&] { payments::StampaRicevutaPagamento(db, id, "mensile", printer); }, receipt, 13},
        {"enrolment", [&] { payments::StampaRicevutaPagamento(db, id, "iscrizione", printer); }, receipt, 12},
        {"test page",
         [&] {
             platform::Printer p(printer);
             payments::disegnaPaginaProva(p, l);
         },
         testPage, 5},
    };
    const double lineMm = printer.lineHeight() / platform::kTwipsPerMillimetre;
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        printer.pages.clear();
        page.draw();
        ASSERT_EQ(printer.pages.size(), 1u);
        const std::vector<ItemArea> areas = itemAreas(printer.pages[0], page.items, lineMm);
        ASSERT_EQ(areas.size(), page.items.size())
            << platform::RecordingPrintDevice::dump(printer.pages[0]).toStdString();
        double tallest = 0;
        for (size_t i = 0; i < areas.size(); ++i) {
            const ItemArea& a = areas[i];
            SCOPED_TRACE(a.name.toStdString());
            EXPECT_GE(a.left, 0);
            EXPECT_GE(a.top, 0);
            EXPECT_LE(a.right, 210);
            EXPECT_LE(a.bottom, 297);
            tallest = std::max(tallest, a.bottom - a.top);
            for (size_t j = i + 1; j < areas.size(); ++j)
                EXPECT_FALSE(a.overlaps(areas[j])) << areas[j].name.toStdString();
        }
        EXPECT_DOUBLE_EQ(tallest, page.lines * lineMm);
    }
}

TEST(NumberingQuestion, RangesOfEveryForm) {
    const struct {
        int N;
        std::optional<int> S;
        const char* U;
        const char* tail;
    } cases[] = {
        {20, 30, "57/2024", "riutilizzo delle numerazioni da 30 a 57"},
        {20, 30, "25/2024", "riutilizzo delle numerazioni da 20 a 25"},
        {20, 10, "25/2024", "riutilizzo delle numerazioni da 20 a 25"},
        {1, 5, "57/2023", "mancato utilizzo delle numerazioni da 1 a 0"},
        {100, 1, "57", "mancato utilizzo delle numerazioni da 1 a 99"},
        {100, 1, "", "mancato utilizzo delle numerazioni da 1 a 99"},
        {100, 1, "abc/2024", "mancato utilizzo delle numerazioni da 1 a 99"},
        {100, 1, "57/2025", "mancato utilizzo delle numerazioni da 58 a 99"},
        {10, std::nullopt, "", "mancato utilizzo delle numerazioni da 1 a 9"},
    };
    for (const auto& c : cases) {
        const auto q = app::numberingQuestion(c.N, c.S, QString::fromLatin1(c.U), 2024);
        ASSERT_TRUE(q.has_value()) << c.U;
        EXPECT_TRUE(q->endsWith(QStringLiteral(". Ciò provocherà ") + QString::fromUtf8(c.tail) +
                                QStringLiteral(". Modifica confermata ? ")))
            << q->toStdString();
    }
    EXPECT_TRUE(app::numberingQuestion(100, 1, "abc/2024", 2024)->startsWith("Richiesta di continuare"));
    EXPECT_TRUE(app::numberingQuestion(100, 1, "57", 2024)->startsWith("Richiesta modifica"));
    EXPECT_FALSE(app::numberingQuestion(7, 7, "3/2020", 2024).has_value());
}

TEST_F(StartupTest, SplashSlidesTheLogoThenOpensTheMembersCard) {
    FrmTrelossa* w = load();
    // The console's line indicator is coloured once, when the card is first on screen.
    const auto lineColoured = std::make_shared<int>(0);
    FrmTrelossa::setLineStateHandler([lineColoured] { ++*lineColoured; });
    // Loaded, the window already stands where the activation centres it: it opens there (give or
    // take its frame, which the window system adds once it is shown).
    const QPoint loadedAt = w->pos();
    platform::Forms::show(FrmTrelossa::kName);
    EXPECT_LE((w->pos() - loadedAt).manhattanLength(), 8) << loadedAt.x() << "," << loadedAt.y();
    auto* timer1 = w->findChild<QTimer*>("Timer1");
    EXPECT_TRUE(timer1->isActive());
    EXPECT_TRUE(w->findChild<QTimer*>("Timer2")->isActive());
    timer1->stop(); // the test drives the ticks

    const auto drawn = [w](const char* picture) {
        return !qobject_cast<QLabel*>(w->control(picture))->pixmap().isNull();
    };
    EXPECT_FALSE(drawn("Picture1")); // beyond the right edge until the splash moves it in
    for (int i = 0; i < 114; ++i)
        w->splashTick();
    EXPECT_TRUE(drawn("Picture1"));
    EXPECT_TRUE(drawn("Picture3"));
    EXPECT_EQ(w->picture1LeftTwips(), 520);
    EXPECT_EQ(w->picture4LeftTwips(), 5220);
    EXPECT_TRUE(w->control("Picture3")->isHidden());
    EXPECT_FALSE(platform::Forms::isLoaded("FrmSchedeUtenti"));

    w->splashTick();
    EXPECT_TRUE(w->control("Picture3")->isVisibleTo(w));
    // The window's last second, its bar on the screen: the card opens once it is over.
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(platform::Forms::isLoaded("FrmSchedeUtenti"));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixedClock->pausedMilliseconds(), 1000);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->isEnabled());
    ASSERT_TRUE(platform::Forms::isLoaded("FrmSchedeUtenti"));
    EXPECT_TRUE(platform::Forms::find("FrmSchedeUtenti")->isVisible());
    EXPECT_TRUE(platform::Forms::isLoaded(FrmTrelossa::kName)); // stays loaded for its data controls
    EXPECT_EQ(*lineColoured, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(*lineColoured, 1);

    // Shown again (as the console's exit does), the window re-arms the splash: one tick, the pause,
    // and the members' card comes back by itself.
    platform::Forms::hide("FrmSchedeUtenti");
    w->setEnabled(true);
    platform::Forms::show(FrmTrelossa::kName);
    EXPECT_TRUE(timer1->isActive());
    timer1->stop();
    w->splashTick();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixedClock->pausedMilliseconds(), 2000);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(platform::Forms::find("FrmSchedeUtenti")->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(*lineColoured, 1);
}

TEST_F(StartupTest, UnlockKey) {
    FrmTrelossa* w = load();
    const struct {
        int readers;
        std::optional<QString> answer; // the input box's answer; no box when the key needs none
        std::vector<int> unlocked;
    } cases[] = {
        {0, std::nullopt, {}}, {1, std::nullopt, {1}}, {3, "0", {}},    {3, "4", {}},    {3, "abc", {}},
        {3, "", {}},           {3, "2", {2}},          {3, "2.5", {2}}, {3, "1.5", {2}}, {3, "3", {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readers);
        SCOPED_TRACE(c.answer.value_or("<none>").toStdString());
        ImpostazioniProgramma.NumeroLettori = static_cast<qint16>(c.readers);
        unlocked.clear();
        if (c.readers > 1)
            dialogs.expectInput("Inserire il numero del lettore da sbloccare", c.answer);
        QTest::keyClick(w, Qt::Key_A, c.readers == 3 ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_EQ(unlocked, c.unlocked);
        EXPECT_EQ(dialogs.pending(), 0);
    }
    // A cancelled box counts 0; another key is left alone.
    ImpostazioniProgramma.NumeroLettori = 3;
    unlocked.clear();
    dialogs.expectInput("Inserire il numero del lettore da sbloccare", std::nullopt);
    QTest::keyClick(w, Qt::Key_A);
    QTest::keyClick(w, Qt::Key_B);
    EXPECT_TRUE(unlocked.empty());
}

TEST_F(StartupTest, ExitWritesTheLineMode) {
    for (const bool onLine : {true, false}) {
        restart();
        FrmTrelossa* w = load();
        ImpostazioniProgramma.OnLine = onLine;
        w->findChild<QPushButton*>("Command2")->click();
        EXPECT_FALSE(platform::Forms::isLoaded(FrmTrelossa::kName));
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(platform::ProfileFile(common::settingsFilePath()).read("Impostazioni", "OnLine"),
                  onLine ? "Si" : "No");
    }
}

TEST_F(StartupTest, ChipOptionOffAnswersNumeroId) {
    FrmTrelossa* w = load();
    dialogs.expectMessage("Il funzionamento con carta chip non è attivo.");
    w->findChild<QPushButton*>("Command4")->click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].icon, platform::Icon::Information);
    EXPECT_EQ(dialogs.messages()[0].title, "Messaggio");
}

// The button bar is on the window: the operator's click at a button's centre reaches it while the
// splash runs.
TEST_F(StartupTest, EveryButtonOfTheBarTakesAClick) {
    const struct {
        const char* button;
        const char* opens; // the window shown, or nullptr when the program ends
    } cases[] = {{"Command1", "FrmSchedeUtenti"},
                 {"Command3", "Form3"},
                 {"Command4", "Form18"},
                 {"Command2", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        restart();
        FrmTrelossa* w = load();
        platform::Forms::show(FrmTrelossa::kName);
        w->findChild<QTimer*>("Timer1")->stop();
        ImpostazioniProgramma.Chip = true;
        testsupport::clickOnWindow(w->findChild<QPushButton*>(c.button));
        if (c.opens) {
            ASSERT_TRUE(platform::Forms::isLoaded(c.opens));
            EXPECT_TRUE(platform::Forms::find(c.opens)->isVisible());
        } else {
            EXPECT_FALSE(platform::Forms::isLoaded(FrmTrelossa::kName));
        }
        EXPECT_EQ(ends, c.opens ? 0 : 1);
    }
}

TEST_F(StartupTest, ControlTable) {
    FrmTrelossa* w = load();
    EXPECT_TRUE(w->findChild<QTimer*>("Timer2")->isActive()); // enabled from the start
    EXPECT_FALSE(w->findChild<QTimer*>("Timer1")->isActive());
    EXPECT_EQ(w->width() * platform::kTwipsPerPixel, 8370);
    EXPECT_EQ(w->height() * platform::kTwipsPerPixel, 4080 + 1410); // down to the button bar's bottom
    const struct {
        const char* name;
        const char* caption;
        int left;
    } buttons[] = {{"Command1", "Gestione Soci", 0},
                   {"Command3", "   Passaggi", 2140},
                   {"Command4", "Numero ID", 4220},
                   {"Command2", "Uscita dal programma", 6300}};
    for (const auto& b : buttons) {
        auto* button = w->findChild<QPushButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->parentWidget()->objectName(), "Frame2");
        EXPECT_EQ(button->x(), platform::twipsToPixels(b.left)) << b.name;
    }
    EXPECT_TRUE(w->findChild<QPushButton*>("Command1")->font().bold());
    EXPECT_EQ(w->control("Frame2")->y(), platform::twipsToPixels(4080));
    EXPECT_EQ(w->control("Picture1")->parentWidget()->objectName(), "Frame1");
    EXPECT_EQ(w->control("Frame1")->palette().color(QPalette::Window), QColor(0, 0, 255));
}

// ---- The databases at start ----------------------------------------------------------------------

namespace {

// Each case starts in a folder of its own under the test's folder.
class StartCaseTest : public StartupTest {
protected:
    QString startCase(const QString& name) {
        restart();
        const QString dir = path(name);
        EXPECT_TRUE(QDir().mkpath(dir));
        platform::setProgramFolder(dir);
        return dir;
    }
    static QString in(const QString& dir, const QString& file) { return QDir(dir).filePath(file); }
    static QByteArray bytesOf(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static bool mainOpen() {
        const QString name = QString::fromLatin1(common::kMainConnection);
        return QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen();
    }
    // The files a making of the main database keeps beside its place while it works.
    static QStringList madeBeside(const QString& db) {
        const QString prefix = QFileInfo(db).fileName() + QStringLiteral(".new");
        QStringList made;
        for (const QString& name : QFileInfo(db).absoluteDir().entryList(QDir::Files | QDir::Hidden))
            if (name.startsWith(prefix))
                made << name;
        return made;
    }
};

} // namespace

TEST_F(StartCaseTest, MissingMainDatabaseIsCreatedOnlyOnTheFirstStartOrWhenTheOperatorAgrees) {
    const struct {
        const char* name;
        const char* ini;              // nullptr: no settings file, the very first start
        const char* dirDb;            // a subfolder named by DirDB, or nullptr for the program folder
        std::optional<Answer> answer; // the question's answer; nothing when no question is asked
    } cases[] = {
        {"first", nullptr, nullptr, std::nullopt},
        {"dirdb-no", "", "dati", Answer::No},
        {"dirdb-yes", "", "dati", Answer::Yes},
        {"folder-no", "[Impostazioni]\nOnLine=Si\n", nullptr, Answer::No},
        {"folder-yes", "[Impostazioni]\nOnLine=Si\n", nullptr, Answer::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = startCase(QString::fromLatin1(c.name));
        const QString dbDir = c.dirDb ? in(dir, QString::fromLatin1(c.dirDb)) : dir;
        QDir().mkpath(dbDir);
        if (c.ini) {
            QByteArray ini = c.ini;
            if (c.dirDb)
                ini = "[Server]\nDirDB=" + dbDir.toUtf8() + "\n" + ini;
            write(common::settingsFilePath(), ini);
        }
        const QString db = in(dbDir, kMainDb);
        if (c.answer)
            dialogs.expectMessage(app::missingDatabaseQuestion(db), *c.answer);
        load();
        EXPECT_EQ(dialogs.pending(), 0);
        const bool created = !c.answer || *c.answer == Answer::Yes;
        EXPECT_EQ(ends, created ? 0 : 1);
        EXPECT_EQ(QFile::exists(db), created);
        EXPECT_EQ(QFile::exists(in(dir, "ReportsRidevoRereruza.mdb")), created);
        EXPECT_EQ(mainOpen(), created);
        if (c.answer) {
            EXPECT_EQ(dialogs.messages().front().buttons, platform::Buttons::YesNo);
        }
    }
}

TEST_F(StartCaseTest, UnusableMainDatabaseIsReportedAndLeftAsItIs) {
    enum class Make { Bytes, Folder, CorruptPages, Locked, LockedForAnUpdate };
    const struct {
        const char* name;
        Make make;
        QString reason;
        QByteArray bytes; // the file's, for Make::Bytes
    } cases[] = {
        {"truncated", Make::Bytes, "il file è vuoto (troncato)", {}},
        // A file the engine finds damaged: said in the program's words, with what to do. The engine
        // takes a file of one byte for an empty database, which the opening would make a register of.
        {"one byte", Make::Bytes, kDamaged, QByteArray(1, '\0')},
        {"two bytes", Make::Bytes, kDamaged, QByteArray(2, '\0')},
        {"a few hundred bytes", Make::Bytes, kDamaged, QByteArray(300, '\0')},
        {"garbage", Make::Bytes, kDamaged, QByteArray(8192, 'x')},
        {"folder", Make::Folder, "al suo posto c'è una cartella", {}},
        {"pages", Make::CorruptPages, kDamaged, {}},
        // Another desk's long write, in a process of its own: said in the program's words.
        {"locked", Make::Locked, kBusy, {}},
        // Its write lock alone, the register to be updated to this version: read, but not updated.
        {"locked for an update",
         Make::LockedForAnUpdate,
         QStringLiteral("va aggiornato alla nuova versione del programma, ma ") + kBusy,
         {}},
    };
    // The start gives up on a register another process holds without waiting as long as the operator.
    const ShortWaits shortWaits(200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = startCase(QString::fromLatin1(c.name));
        write(common::settingsFilePath(), "[Impostazioni]\nOnLine=Si\n");
        const QString db = in(dir, kMainDb);
        std::optional<HeldLock> locker;
        switch (c.make) {
        case Make::Bytes:
            write(db, c.bytes);
            break;
        case Make::Folder:
            QDir().mkpath(db);
            break;
        case Make::CorruptPages:
        case Make::Locked:
        case Make::LockedForAnUpdate: {
            {
                auto made = platform::openDatabase("made", db, common::mainMigrations());
                for (int i = 0; i < 200; ++i)
                    platform::exec(made, "INSERT INTO Transiti (Codice) VALUES (?)", {i});
                // Written by the version before this one's last update.
                if (c.make == Make::LockedForAnUpdate)
                    platform::exec(made, QStringLiteral("PRAGMA user_version = %1")
                                             .arg(common::mainMigrations().back().version - 1));
            }
            platform::closeDatabase("made");
            if (c.make == Make::CorruptPages) {
                QByteArray bytes = bytesOf(db);
                ASSERT_GT(bytes.size(), 4 * 4096);
                // Every page after the schema's first one overwritten.
                for (qsizetype i = 4096; i < bytes.size(); ++i)
                    bytes[i] = static_cast<char>(0xA5 ^ (i & 0xFF));
                write(db, bytes);
            } else {
                locker.emplace(db, c.make == Make::Locked ? HeldLock::Exclusive : HeldLock::Write);
                ASSERT_TRUE(locker->held());
            }
            break;
        }
        }
        const QByteArray before = bytesOf(db);
        dialogs.expectMessage(QStringLiteral("Impossibile aprire il database %1: %2.\n"
                                             "Il programma prosegue senza questo database; il file non è "
                                             "stato modificato.")
                                  .arg(QDir::toNativeSeparators(db), c.reason));
        FrmTrelossa* w = load();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(ends, 0);                       // the start goes on
        ASSERT_EQ(dialogs.messages().size(), 1u); // told once
        EXPECT_EQ(dialogs.messages().front().icon, platform::Icon::Critical);
        EXPECT_FALSE(mainOpen());
        EXPECT_FALSE(w->dataRicevute()->hasCurrent());
        // Never written, and no register made in its stead.
        EXPECT_EQ(bytesOf(db), before);
        EXPECT_EQ(QFileInfo(db).isDir(), c.make == Make::Folder);
        EXPECT_EQ(madeBeside(db), QStringList());
        if (locker) {
            EXPECT_TRUE(locker->release()); // held by the other process all along
        }
    }
}

// A register the engine cannot use for a reason of the world's (this desk's user may not read it, a
// read-only file the start must bring up to this version, a disk that drops a read, a full disk the
// update has no room on, the journal of another desk's write left beside it on a folder this desk may
// only read) is told in the operator's words with what to do, never in the engine's: the engine's own
// words, and its code, go to the log. The start goes on without the file, unchanged.
TEST_F(StartCaseTest, AnUnusableRegisterIsToldInTheOperatorsWords) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user, and a small disk, need a test run as root";
    enum class World {
        NotReadable,
        ReadOnlyToUpdate,
        UnreadableDisk,
        FullDiskToUpdate,
        JournalOnReadOnlyFolder
    };
    const QString update = QStringLiteral("va aggiornato alla nuova versione del programma, ma ");
    const struct {
        const char* name;
        World world;
        QString reason;   // what the operator reads
        QString engine;   // the engine's words, in the log only
        const char* code; // the engine's code, in the log
    } cases[] = {
        {"a register this desk's user may not read", World::NotReadable, words::kCannotOpenAtStart,
         "unable to open database file", "(codice 14)"},
        {"a read-only register to be updated", World::ReadOnlyToUpdate, update + words::kReadOnlyAtStart,
         "attempt to write a readonly database", "(codice 8)"},
        {"a read the disk drops", World::UnreadableDisk, words::kUnreadableDiskAtStart, "disk I/O error",
         "(codice 10)"},
        {"a full disk the update has no room on", World::FullDiskToUpdate, update + words::kDiskFullAtStart,
         "database or disk is full", "(codice 13)"},
        // The other desk's write was busy on the register at the first look, which takes no lock on a
        // folder this desk may only read, and was killed before the start's own look.
        {"another desk's journal, on a folder this desk may only read", World::JournalOnReadOnlyFolder,
         words::kJournalLeftAtStart, "attempt to write a readonly database",
         "(codice 8) (codice esteso 776)"},
    };
    // Another user reaches the program's folders.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = startCase(QString::fromLatin1(c.name).replace(' ', '-'));
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
        const bool toUpdate = c.world == World::ReadOnlyToUpdate || c.world == World::FullDiskToUpdate;
        const QString made = in(dir, QStringLiteral("fatto.mdb"));
        qint64 rootOffset = 0; // where the first page of a table without an index lies in the file
        {
            auto db = platform::openDatabase("made", made, common::mainMigrations());
            rootOffset =
                (platform::scalar(db, "SELECT rootpage FROM sqlite_master t WHERE type = 'table' AND NOT "
                                      "EXISTS (SELECT 1 FROM sqlite_master i WHERE i.type = 'index' AND "
                                      "i.tbl_name = t.name) ORDER BY name LIMIT 1")
                     .toLongLong() -
                 1) *
                platform::scalar(db, "PRAGMA page_size").toLongLong();
            // Written by the version before this one's last update.
            if (toUpdate)
                platform::exec(db, QStringLiteral("PRAGMA user_version = %1")
                                       .arg(common::mainMigrations().back().version - 1));
        }
        platform::closeDatabase("made");
        // On a disk of its own, with no room beyond the register; or in a folder of its own.
        std::optional<SmallDisk> disk;
        QString ini = QStringLiteral("[Impostazioni]\nOnLine=Si\n");
        const bool ownFolder =
            c.world == World::FullDiskToUpdate || c.world == World::JournalOnReadOnlyFolder;
        const QString data = in(dir, QStringLiteral("dati"));
        if (c.world == World::FullDiskToUpdate) {
            disk.emplace(data, QFileInfo(made).size());
            if (!disk->mounted()) {
                GTEST_SKIP() << "no file system may be mounted here";
            }
        }
        if (ownFolder) {
            ASSERT_TRUE(QDir().mkpath(data));
            ini = QStringLiteral("[Server]\nDirDB=%1\n").arg(data) + ini;
        }
        write(common::settingsFilePath(), ini.toUtf8());
        const QString db = ownFolder ? in(data, kMainDb) : in(dir, kMainDb);
        ASSERT_TRUE(QFile::rename(made, db) || (QFile::copy(made, db) && QFile::remove(made)));
        if (c.world == World::NotReadable) {
            ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), 0), 0);
        }
        // Another desk's write in a process of its own, its pages spilt into the register: it holds the
        // register until the start's first look has found it at work, and is then killed, leaving its
        // journal beside the register.
        pid_t otherDesk = -1;
        if (c.world == World::JournalOnReadOnlyFolder) {
            makeRegister(db, 20, 1);
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            otherDesk = ::fork();
            ASSERT_GE(otherDesk, 0);
            if (otherDesk == 0) {
                QSqlDatabase other =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("altra"));
                other.setDatabaseName(db);
                other.open();
                QSqlQuery q(other);
                q.exec(QStringLiteral("PRAGMA cache_size = 2"));
                q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                const char ok = q.exec(kRenameAndAdd.back()) ? 'y' : 'n';
                [[maybe_unused]] const auto written = ::write(ready[1], &ok, 1);
                for (;;)
                    ::pause();
            }
            char got = 0;
            ASSERT_EQ(::read(ready[0], &got, 1), 1);
            ::close(ready[0]);
            ::close(ready[1]);
            ASSERT_EQ(got, 'y');
            app::setSettleObserver([&](app::SettleStep step) {
                if (step == app::SettleStep::Seen && otherDesk > 0) {
                    ::kill(otherDesk, SIGKILL);
                    ::waitpid(otherDesk, nullptr, 0);
                    otherDesk = -1;
                }
            });
        }
        const auto noOtherDesk = qScopeGuard([&] {
            app::setSettleObserver(nullptr);
            if (otherDesk > 0) {
                ::kill(otherDesk, SIGKILL);
                ::waitpid(otherDesk, nullptr, 0);
            }
        });
        std::optional<ShortWaits> shortWaits;
        if (c.world == World::JournalOnReadOnlyFolder)
            shortWaits.emplace(200);
        const QByteArray before = bytesOf(db);

        dialogs.expectMessage(QStringLiteral("Impossibile aprire il database %1: %2.\n"
                                             "Il programma prosegue senza questo database; il file non è "
                                             "stato modificato.")
                                  .arg(QDir::toNativeSeparators(db), QString(c.reason).replace("%1", db)));
        const ProgramLog log;
        {
            // The desk's user, who may read the program's folder but not what the case keeps from it.
            std::optional<EffectiveUser> desk;
            if (c.world == World::NotReadable || c.world == World::ReadOnlyToUpdate ||
                c.world == World::JournalOnReadOnlyFolder) {
                desk.emplace(kNobody);
                ASSERT_TRUE(desk->ok());
            }
            std::optional<share::Default> share;
            if (c.world == World::UnreadableDisk) {
                share.emplace();
                share::dropReadAt = rootOffset;
            }
            ASSERT_NE(load(), nullptr);
        }
        share::dropReadAt = -1;
        EXPECT_EQ(ends, 0); // the start goes on
        EXPECT_FALSE(mainOpen());
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_FALSE(dialogs.messages().front().text.contains(c.engine));
        EXPECT_TRUE(log.holds({c.engine, QString::fromLatin1(c.code)}))
            << log.lines().join('\n').toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), 0644), 0);
        EXPECT_EQ(bytesOf(db), before);
    }
}

// A database the start went on without is named whenever something asks it afterwards (a report's
// preparation, a card's list), through a statement or a data control, instead of an empty name.
TEST_F(StartCaseTest, ADatabaseTheStartWentOnWithoutIsNamedWhenAsked) {
    const struct {
        const char* name;
        const char* connection;
        QString file;
    } cases[] = {
        {"register", common::kMainConnection, kMainDb},
        {"reports database", common::kReportsConnection, QStringLiteral("ReportsRidevoRereruza.mdb")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = startCase(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString db = in(dir, c.file);
        write(db, QByteArray(8192, 'x'));
        dialogs.expectMessage(app::unusableDatabaseMessage(db, kDamaged));
        ASSERT_NE(load(), nullptr);
        EXPECT_EQ(dialogs.pending(), 0);
        const QString connection = QString::fromLatin1(c.connection);
        const std::string told =
            ("Il database '" + QDir::toNativeSeparators(db) + "' non è aperto.").toStdString();
        try {
            platform::exec(QSqlDatabase::database(connection), "SELECT 1");
            ADD_FAILURE() << "the statement ran";
        } catch (const platform::DatabaseError& e) {
            EXPECT_EQ(e.number(), platform::dberr::OpenFailed);
            EXPECT_EQ(e.description().toStdString(), told);
        }
        platform::DataControl control;
        control.setConnection(connection);
        control.setRecordSource(QStringLiteral("Varie"));
        try {
            control.refresh();
            ADD_FAILURE() << "the control read";
        } catch (const platform::DatabaseError& e) {
            EXPECT_EQ(e.description().toStdString(), told);
        }
        // The file is never opened behind the start's back.
        EXPECT_FALSE(QSqlDatabase::database(connection).isOpen());
        EXPECT_EQ(bytesOf(db), QByteArray(8192, 'x'));
    }
}

// A page deep inside the file is found by the full check, which runs after the start has opened the
// register instead of holding the start up: the operator is told, the file is left as it is.
TEST_F(StartCaseTest, DamageDeepInTheFileIsReportedByTheBackgroundCheck) {
    const QString dir = startCase("profondo");
    write(common::settingsFilePath(), "[Impostazioni]\nOnLine=Si\n");
    const QString db = in(dir, kMainDb);
    {
        auto made = platform::openDatabase("made", db, common::mainMigrations());
        platform::Transaction t(made);
        for (int i = 0; i < 5000; ++i)
            platform::exec(made, "INSERT INTO Transiti (Codice, NumeroBadge) VALUES (?, ?)",
                           {i, QString::number(i)});
        t.commit();
    }
    platform::closeDatabase("made");
    QByteArray bytes = bytesOf(db);
    ASSERT_GT(bytes.size(), 40 * 4096);
    // The last page: a leaf far from the first rows the start reads.
    for (qsizetype i = bytes.size() - 4096 + 100; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0x5A ^ (i & 0xFF));
    write(db, bytes);
    ASSERT_FALSE(app::databaseProblem(db, 0).has_value());
    const std::optional<QString> reason = platform::quickCheckProblem(db);
    ASSERT_TRUE(reason.has_value());

    dialogs.expectMessage(common::damagedDatabaseMessage(db, *reason));
    FrmTrelossa* w = load();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(mainOpen());
    ASSERT_NE(w->integrityCheck(), nullptr);
    // Not during the start: the check begins once the start is over, and finds the damage then.
    w->integrityCheck()->wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.pending(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.pending() == 0; }, 60000));
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Critical);
    EXPECT_EQ(bytesOf(db), bytes);
}

TEST_F(StartCaseTest, SettingsInUtf8WithAByteOrderMarkOpenTheAccentedFolder) {
    const QString dir = startCase("accenti");
    const QString data = in(dir, QString::fromUtf8("dàti"));
    QDir().mkpath(data);
    {
        auto made = platform::openDatabase("made", in(data, kMainDb), common::mainMigrations());
        for (int i = 1; i <= 3; ++i)
            platform::exec(
                made,
                "INSERT INTO Lettori (Indirizzo, Applicazione, Codice, Tipo, Controllo_memoria, "
                "Controllo_input, Controllo_fasce, Locazione) VALUES (?, '1', ?, 'T', 0, 0, 0, 'x')",
                {i, i});
    }
    platform::closeDatabase("made");
    write(common::settingsFilePath(), "\xEF\xBB\xBF[Server]\r\nDirDB=" + data.toUtf8() + "\r\n");
    load();
    EXPECT_EQ(ImpostazioniProgramma.DirDB, data);
    EXPECT_EQ(QSqlDatabase::database(QString::fromLatin1(common::kMainConnection)).databaseName(),
              in(data, kMainDb));
    EXPECT_EQ(ImpostazioniProgramma.NumeroLettori, 3);
}

// A database made at this start numbers its first receipt N/<year> from the settings' N without a
// question; a database made before keeps its row as it is.
TEST_F(StartCaseTest, ANewDatabaseNumbersItsFirstReceiptFromTheSettings) {
    const struct {
        const char* name;
        const char* ini;      // nullptr: the very first start
        bool databaseThere;   // made before this start, as an earlier version made it
        int inizio;           // stored after the start
        const char* ultima;   // stored after the start
        const char* prossimo; // the number the first receipt takes
    } cases[] = {
        {"first start", nullptr, false, 1, "0/2024", "1/2024"},
        {"settings without their database", "[Impostazioni]\nInizioRicevute=57\n", false, 57, "56/2024",
         "57/2024"},
        {"database made before", "[Impostazioni]\nInizioRicevute=1\n", true, 1, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = startCase(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString db = in(dir, kMainDb);
        if (c.ini)
            write(common::settingsFilePath(), c.ini);
        if (c.databaseThere) {
            platform::openDatabase("made", db, common::mainMigrations());
            platform::closeDatabase("made");
        } else if (c.ini) {
            dialogs.expectMessage(app::missingDatabaseQuestion(db), Answer::Yes);
        }
        load();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialogs.messages().size(), c.ini && !c.databaseThere ? 1u : 0u); // no numbering question
        EXPECT_EQ(varie("InizioRicevute, ultimaricevuta"),
                  (QVariantList{c.inizio, QString::fromLatin1(c.ultima)}));
        EXPECT_EQ(ImpostazioniProgramma.InizioRicevute, c.inizio);
        const auto prossimo = payments::prossimoNumeroRicevuta(varie("ultimaricevuta").value(0).toString(),
                                                               ImpostazioniProgramma.InizioRicevute, 2024);
        if (c.prossimo) {
            EXPECT_EQ(prossimo.numero, QString::fromLatin1(c.prossimo));
        } else {
            EXPECT_EQ(prossimo.esito, payments::ProssimoNumero::Esito::Errore);
        }
        // A layout made before stays all zeros, which prints nothing.
        const payments::LayoutRicevuta layout = payments::leggiLayoutRicevuta(common::mainDatabase());
        EXPECT_EQ(layout.tipoDocumento.stampata(), !c.databaseThere);
        EXPECT_EQ(layout.pagato.stampata(), !c.databaseThere);
    }
}

// The making of the main database killed after each of its steps, in a process of its own (the test
// run again with kCreationChild naming the file and the step), and the start after it: there is no
// main database or a whole one, and the start after numbers the first receipt from the settings.
TEST_F(StartCaseTest, AMainDatabaseMadeIsWholeOrAbsentWhereverItsMakingIsKilled) {
    const char* const kCreationChild = "RIDEVO_CREAZIONE_FIGLIO";
    if (const QString child = qEnvironmentVariable(kCreationChild); !child.isEmpty()) {
        const QString db = child.section(QLatin1Char('\n'), 0, 0);
        const auto killAt = static_cast<app::CreationStep>(child.section(QLatin1Char('\n'), 1).toInt());
        app::createMainDatabase(db, common::mainMigrations(), app::newDatabaseReceiptRow(57, 2024),
                                [killAt](app::CreationStep step) {
                                    if (step == killAt)
                                        ::raise(SIGKILL);
                                });
        return;
    }
    using S = app::CreationStep;
    const struct {
        const char* name;
        S killedAfter;
    } cases[] = {{"leftover-removed", S::LeftoverRemoved},
                 {"built", S::Built},
                 {"committed", S::Committed},
                 {"closed", S::Closed},
                 {"in-place", S::InPlace}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = startCase(QString::fromLatin1(c.name));
        const QString db = in(dir, kMainDb);
        write(common::settingsFilePath(), "[Impostazioni]\nInizioRicevute=57\n");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kCreationChild),
                   db + QLatin1Char('\n') + QString::number(int(c.killedAfter)));
        child.setProcessEnvironment(env);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StartCaseTest.AMainDatabaseMadeIsWholeOrAbsent*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        const bool whole = c.killedAfter == S::InPlace;
        EXPECT_EQ(QFileInfo::exists(db), whole);
        if (whole) {
            EXPECT_FALSE(app::databaseProblem(db, 0).has_value());
        } else {
            dialogs.expectMessage(app::missingDatabaseQuestion(db), Answer::Yes);
        }
        load();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialogs.messages().size(), whole ? 0u : 1u); // no numbering question
        EXPECT_TRUE(mainOpen());
        EXPECT_EQ(varie("InizioRicevute, ultimaricevuta"), (QVariantList{57, "56/2024"}));
        EXPECT_EQ(payments::prossimoNumeroRicevuta(varie("ultimaricevuta").value(0).toString(),
                                                   ImpostazioniProgramma.InizioRicevute, 2024)
                      .numero,
                  "57/2024");
        EXPECT_EQ(madeBeside(db), QStringList());
    }
}

// A register that cannot be made because a lock file beside its place cannot be taken (the place's
// lock made by another user's start, which this desk's user may not open; a folder where this desk may
// not make its own) is told once: the register named, the lock named, what to do. The start goes on
// without it, leaving nothing of its making and the other user's lock as it was.
TEST_F(StartCaseTest, ANewRegisterThatCannotBeMadeNamesTheLockInTheWay) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user needs a test run as root";
    const struct {
        const char* name;
        mode_t folderMode;
        bool otherUsersLock; // the place's lock, made by another user, for that user alone
        const char* told;    // %1 the register; <mark> a making's own mark
    } cases[] = {
        {"the place's lock of another user", 0777, true,
         "Impossibile creare il database %1: il file di blocco %1.lck, che riserva a una postazione "
         "alla volta di mettere al suo posto un nuovo database, c'è, ma l'utente di questa postazione "
         "non lo può aprire (questo utente non ne ha il permesso): va reso scrivibile per questo utente "
         "(succede quando l'ha creato un altro utente), o tolto mentre nessuna postazione sta avviando il "
         "programma, da chi cura il sistema; poi avviare di nuovo il programma.\n"
         "Il programma prosegue senza questo database."},
        {"a folder this desk may not write in", 0755, false,
         "Impossibile creare il database %1: non si è potuto creare il file di blocco %1.new-<mark>.lck, "
         "che la postazione tiene mentre crea il nuovo database (questo utente non ne ha il permesso): "
         "chi cura il sistema deve permettere all'utente di questa postazione di creare file nella "
         "cartella del database; poi avviare di nuovo il programma.\n"
         "Il programma prosegue senza questo database."},
    };
    // Another user reaches the program's folders.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = startCase(QString::fromLatin1(c.name).replace(' ', '-'));
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
        const QString data = in(dir, QStringLiteral("dati"));
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), c.folderMode), 0);
        write(common::settingsFilePath(),
              "[Server]\nDirDB=" + data.toUtf8() + "\n[Impostazioni]\nOnLine=Si\n");
        const QString db = in(data, kMainDb);
        const QString lock = db + QStringLiteral(".lck");
        if (c.otherUsersLock) {
            write(lock, "");
            ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0600), 0);
        }
        dialogs.expectMessage(app::missingDatabaseQuestion(db), Answer::Yes).expectAnyMessage();
        {
            const EffectiveUser desk(kNobody);
            ASSERT_TRUE(desk.ok());
            ASSERT_NE(load(), nullptr);
        }
        EXPECT_EQ(dialogs.pending(), 0);
        ASSERT_EQ(dialogs.messages().size(), 2u); // the question, and the failure once
        const platform::MessageRequest& told = dialogs.messages().back();
        QStringList parts =
            QString::fromUtf8(c.told).arg(QDir::toNativeSeparators(db)).split(QStringLiteral("<mark>"));
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        const QString pattern = parts.join(QStringLiteral("[0-9a-f]{12}"));
        EXPECT_TRUE(
            QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')).match(told.text).hasMatch())
            << told.text.toStdString();
        EXPECT_EQ(told.icon, platform::Icon::Critical);
        EXPECT_EQ(ends, 0); // the start goes on
        EXPECT_FALSE(mainOpen());
        // Nothing made, nothing of the making left; the other user's lock as it was.
        EXPECT_FALSE(QFileInfo::exists(db));
        EXPECT_EQ(madeBeside(db), QStringList());
        EXPECT_EQ(QFileInfo::exists(lock), c.otherUsersLock);
    }
}

// A file that takes the main database's place while the new one is made (another desk's start) is
// never replaced: the new file goes, and the start opens the one it found.
TEST_F(StartCaseTest, ANewDatabaseNeverReplacesAFileThatTookItsPlace) {
    const QString dir = startCase("taken");
    const QString db = in(dir, kMainDb);
    const QByteArray other = "another desk's database";
    const auto made = app::createMainDatabase(
        db, common::mainMigrations(), app::newDatabaseReceiptRow(1, 2024), [&](app::CreationStep step) {
            if (step == app::CreationStep::Closed)
                write(db, other);
        });
    EXPECT_EQ(made, app::Creation::FoundThere);
    EXPECT_EQ(bytesOf(db), other);
    EXPECT_EQ(madeBeside(db), QStringList());
}

namespace {

// A desk's start making the main database in a process of its own (the test run again with
// kDeskChild naming the file, the step to wait at and the first receipt number): it writes each
// step it is past on its output, waits at the step named for a line on its input, and ends writing
// whether its file went in place.
const char* const kDeskChild = "RIDEVO_CREAZIONE_BANCO";

class Desk : public ChildDesk {
public:
    Desk(const QString& db, app::CreationStep waitAt, int firstReceipt)
        : ChildDesk(kDeskChild, QStringLiteral("%1\n%2\n%3").arg(db).arg(int(waitAt)).arg(firstReceipt),
                    QStringLiteral("StartCaseTest.TwoDesksMakingTheRegisterAtOnce*")) {}
    bool past(app::CreationStep step) { return wrote("passo " + QByteArray::number(int(step)) + '\n'); }
};

// The first receipt number of the register in place, read without changing it.
int firstReceiptOf(const QString& db) {
    platform::ReadOnlyConnection c(QStringLiteral("primo-numero"), db);
    if (!c.open())
        return -1;
    return platform::scalar(c.db(), "SELECT InizioRicevute FROM Varie").toInt();
}

} // namespace

// Two desks starting for the first time on one shared folder make the register at once: each makes
// a file of its own, the first one whole goes in place, and a desk's file is never removed or moved
// in by another while it is being made. A desk that ends before its making did leaves its file,
// removed by a later start once no start holds it, whether that start makes the register or finds it.
TEST_F(StartCaseTest, TwoDesksMakingTheRegisterAtOnceNeverTakeEachOthersFile) {
    if (const QString child = qEnvironmentVariable(kDeskChild); !child.isEmpty()) {
        const QStringList parts = child.split(QLatin1Char('\n'));
        const auto waitAt = static_cast<app::CreationStep>(parts.value(1).toInt());
        const auto made = app::createMainDatabase(parts.value(0), common::mainMigrations(),
                                                  app::newDatabaseReceiptRow(parts.value(2).toInt(), 2024),
                                                  [waitAt](app::CreationStep step) {
                                                      std::printf("passo %d\n", int(step));
                                                      std::fflush(stdout);
                                                      if (step == waitAt) {
                                                          std::string line;
                                                          std::getline(std::cin, line);
                                                      }
                                                  });
        std::printf("%s\n", made == app::Creation::Made ? "in posto" : "trovato");
        std::fflush(stdout);
        return;
    }
    using S = app::CreationStep;
    const struct {
        const char* name;
        bool secondKilled; // the second desk killed while it makes its file; otherwise it goes on
    } cases[] = {{"second desk killed", true}, {"second desk going on", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = startCase(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString db = in(dir, kMainDb);
        Desk first(db, S::Built, 11);
        ASSERT_TRUE(first.past(S::Built));
        Desk second(db, S::Built, 22);
        ASSERT_TRUE(second.past(S::Built));
        // Two files being made, each under its own name and lock.
        EXPECT_EQ(madeBeside(db).filter(QRegularExpression("\\.new-[0-9a-f]+$")).size(), 2);

        first.goOn();
        ASSERT_TRUE(first.wrote("in posto\n"));
        EXPECT_EQ(app::databaseProblem(db, 0).value_or(""), "");
        EXPECT_EQ(firstReceiptOf(db), 11);

        // A third start's making meanwhile finds the register there, and leaves the second desk's
        // file alone while the desk holds it.
        EXPECT_EQ(app::createMainDatabase(db, common::mainMigrations(), app::newDatabaseReceiptRow(33, 2024)),
                  app::Creation::FoundThere);
        EXPECT_EQ(madeBeside(db).filter(QRegularExpression("\\.new-[0-9a-f]+$")).size(), 1);
        if (c.secondKilled) {
            second.kill();
            EXPECT_FALSE(madeBeside(db).isEmpty());
            // The next start finds the register in place, and removes what the killed making left.
            write(common::settingsFilePath(), "[Impostazioni]\nInizioRicevute=11\n");
            load();
            EXPECT_EQ(dialogs.pending(), 0);
            EXPECT_TRUE(mainOpen());
        } else {
            second.goOn();
            EXPECT_TRUE(second.wrote("trovato\n"));
        }
        EXPECT_EQ(madeBeside(db), QStringList());
        EXPECT_EQ(firstReceiptOf(db), 11);
        EXPECT_EQ(app::databaseProblem(db, 0).value_or(""), "");
    }
}

// A start of an earlier version killed while it made the database in place leaves the engine's
// journal beside it; once the refused file is deleted by hand, the journal must not be played back
// into the database the next start makes.
TEST_F(StartCaseTest, AJournalLeftBesideAMissingDatabaseDoesNotReachTheNewOne) {
    const QString dir = startCase("journal");
    const QString db = in(dir, kMainDb);
    {
        // A writer's journal, taken while its changes spill into the file (a plain connection: the
        // program's own keep every page until the commit).
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(in(dir, "other.mdb"));
        ASSERT_TRUE(other.open());
        platform::exec(other, "PRAGMA cache_size = 2");
        platform::exec(other, "BEGIN");
        platform::exec(other, "CREATE TABLE t (a TEXT)");
        for (int i = 0; i < 400; ++i)
            platform::exec(other, "INSERT INTO t VALUES (?)", {QString(200, QLatin1Char('x'))});
        ASSERT_TRUE(QFile::copy(in(dir, "other.mdb-journal"), db + "-journal"));
        ASSERT_NE(bytesOf(db + "-journal").left(1), QByteArray(1, '\0')); // one the engine would play back
        platform::exec(other, "ROLLBACK");
        other.close();
    }
    QSqlDatabase::removeDatabase("other");

    load();
    EXPECT_EQ(dialogs.messages().size(), 0u);
    EXPECT_TRUE(mainOpen());
    EXPECT_EQ(varie("InizioRicevute, ultimaricevuta"), (QVariantList{1, "0/2024"}));
    EXPECT_FALSE(app::databaseProblem(db, 0).has_value());
}

// ---- The single-start lock -----------------------------------------------------------------------

// The single-start lock is the program's own file: a folder at its name, a link another user of a
// shared program folder put there, or the lock file another user's start made, that this desk's user
// may not open, ends the start naming the file and saying what is in the way and what to do (the folder
// itself can be written); neither the link's target nor the other user's file is written.
TEST_F(StartupTest, ASingleStartLockNotTakenSaysWhatIsInTheWay) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the other user needs a test run as root";
    const QString target = path(QStringLiteral("appunti.txt"));
    const QString lock = QDir::toNativeSeparators(app::singleStartLockPath());
    const QString inTheWay = QStringLiteral(
        "Il programma non può essere avviato: al posto del file %1, con cui evita di essere avviato "
        "due volte dalla stessa cartella, c'è %2.\n"
        "Va tolto (se è di un altro utente, da chi cura il sistema); poi avviare di nuovo il programma.");
    const QString link = inTheWay.arg(lock, "un collegamento simbolico, che il programma non segue");
    // Planted by another user, in a program folder every user may write in.
    const auto plantedLink = [](const QString& to) {
        const EffectiveUser other(kNobody);
        ASSERT_TRUE(other.ok());
        ASSERT_TRUE(QFile::link(to, app::singleStartLockPath()));
    };
    const struct {
        const char* name;
        std::function<void()> plant;
        QString told;
        bool deskIsAnotherUser; // this desk runs as a user other than the one who planted it
    } cases[] = {
        {"a folder in its place", [] { QDir().mkpath(app::singleStartLockPath()); },
         inTheWay.arg(lock, "una cartella"), false},
        {"a link to a file of the user's", [&] { plantedLink(target); }, link, false},
        {"a link to nothing", [&] { plantedLink(QStringLiteral("/nessuno/qui")); }, link, false},
        // Made by another user's start, readable and writable by that user alone.
        {"the lock file of another user",
         [&] {
             writeFile(QStringLiteral("RidevoRereruza.lck"), "4321\n");
             ASSERT_EQ(::chmod(QFile::encodeName(app::singleStartLockPath()).constData(), 0600), 0);
         },
         QStringLiteral(
             "Il programma non può essere avviato: il file %1, con cui evita di essere avviato due volte "
             "dalla stessa cartella, c'è, ma l'utente di questa postazione non lo può aprire in "
             "scrittura (questo utente non ne ha il permesso).\n"
             "Va reso scrivibile per questo utente (succede quando l'ha creato un altro utente), o "
             "tolto mentre il programma non è aperto da questa cartella, da chi cura il sistema; poi "
             "avviare di nuovo il programma.")
             .arg(lock),
         true},
        // No lock file, and no room for one: the folder is at fault.
        {"a program folder this desk may not write in",
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0); },
         QStringLiteral(
             "Impossibile scrivere nella cartella del programma %1 (%2: questo utente non ne ha il "
             "permesso): il programma non può essere avviato.\n"
             "Chi cura il sistema deve permettere all'utente di questa postazione di creare file in "
             "quella cartella; poi avviare di nuovo il programma.")
             .arg(QDir::toNativeSeparators(folder.path()), lock),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 01777), 0);
        restart();
        QDir(app::singleStartLockPath()).removeRecursively();
        QFile::remove(app::singleStartLockPath());
        writeFile(QStringLiteral("appunti.txt"), "notes of the user's own");
        c.plant();
        const QByteArray planted = c.deskIsAnotherUser ? contentOf(app::singleStartLockPath()) : QByteArray();
        dialogs.expectMessage(c.told);
        FrmTrelossa* w = nullptr;
        {
            std::optional<EffectiveUser> desk;
            if (c.deskIsAnotherUser) {
                desk.emplace(kNobody);
                ASSERT_TRUE(desk->ok());
            }
            w = load();
        }
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->startRefused());
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(QFile::exists(path(kMainDb)));
        EXPECT_EQ(dialogs.messages().front().icon, platform::Icon::Critical);
        QFile notes(target);
        ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
        EXPECT_EQ(notes.readAll(), QByteArray("notes of the user's own"));
        if (c.deskIsAnotherUser) {
            EXPECT_EQ(contentOf(app::singleStartLockPath()), planted);
        }
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);
}

TEST_F(StartupTest, LockLeftBehindNeverBlocksAStart) {
    using Result = platform::SingleStartLock::Result;
    const QString lockPath = app::singleStartLockPath();
    const struct {
        const char* name;
        bool killedChild; // held by a child process killed outright; otherwise a file naming a pid
    } cases[] = {{"file naming a live process", false}, {"killed holder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lockPath);
        if (c.killedChild) {
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                platform::SingleStartLock held;
                const char ok = held.acquire(lockPath) == Result::Acquired ? 'y' : 'n';
                [[maybe_unused]] const auto written = ::write(ready[1], &ok, 1);
                for (;;)
                    ::pause();
            }
            char got = 0;
            ASSERT_EQ(::read(ready[0], &got, 1), 1);
            ASSERT_EQ(got, 'y');
            platform::SingleStartLock meanwhile;
            EXPECT_EQ(meanwhile.acquire(lockPath), Result::HeldByAnother);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(ready[0]);
            ::close(ready[1]);
        } else {
            // The pid of a process that is running, but not a copy of the program.
            writeFile("RidevoRereruza.lck", QByteArray::number(::getppid()) + "\nRidevoRereruza\n");
        }
        platform::SingleStartLock next;
        EXPECT_EQ(next.acquire(lockPath), Result::Acquired);
        // The file names the new holder alone, whatever the last one left in it.
        QFile note(lockPath);
        ASSERT_TRUE(note.open(QIODevice::ReadOnly));
        EXPECT_EQ(note.readAll(), QByteArray::number(::getpid()) + '\n');
    }
}

// ---- Boxes during the splash, and leaving by the window manager ------------------------------------

TEST_F(StartupTest, UnlockBoxDuringTheSplashStaysAnswerable) {
    FrmTrelossa* w = load();
    platform::Forms::show(FrmTrelossa::kName);
    w->findChild<QTimer*>("Timer1")->stop(); // the test drives the ticks
    for (int i = 0; i < 114; ++i)
        w->splashTick();
    ImpostazioniProgramma.NumeroLettori = 3;
    bool checked = false;
    dialogs.expectInput("Inserire il numero del lettore da sbloccare", QString("2")).whileOpen([&] {
        // The splash ends while the box is open: the window stays shown and enabled under it.
        for (int i = 0; i < 5; ++i)
            w->splashTick();
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isEnabled());
        EXPECT_FALSE(platform::Forms::isLoaded("FrmSchedeUtenti"));
        checked = true;
    });
    QTest::keyClick(w, Qt::Key_A);
    EXPECT_TRUE(checked);
    EXPECT_EQ(unlocked, std::vector<int>{2});
    // The next tick after the box has closed opens the card, once its last second is over.
    w->splashTick();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(platform::Forms::isLoaded("FrmSchedeUtenti"));
    EXPECT_TRUE(platform::Forms::find("FrmSchedeUtenti")->isVisible());
}

TEST_F(StartupTest, ClosingByTheWindowManagerWritesTheLineMode) {
    for (const char* closed : {"FrmTrelossa", "FrmSchedeUtenti"}) {
        SCOPED_TRACE(closed);
        restart();
        FrmTrelossa* w = load();
        platform::Forms::show(FrmTrelossa::kName);
        w->findChild<QTimer*>("Timer1")->stop();
        for (int i = 0; i < 115; ++i)
            w->splashTick();
        QCoreApplication::processEvents();
        ASSERT_TRUE(platform::Forms::isLoaded("FrmSchedeUtenti"));
        ImpostazioniProgramma.OnLine = false;
        platform::Forms::find(QString::fromLatin1(closed))->close();
        // The card's exit runs once the close has returned, and ends the program after the main
        // window's last second.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ends > 0; }, 60000));
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(platform::Forms::isLoaded(FrmTrelossa::kName));
        EXPECT_EQ(platform::ProfileFile(common::settingsFilePath()).read("Impostazioni", "OnLine"), "No");
    }
}

// ---- The button bar in the second before the card opens -----------------------------------------

namespace {

// The fixed clock with what the operator does during the program's waits: the first action in the
// first wait, the next one in the next wait, and so on. A wait before a continuation (the main
// window's last second) has its action run from the event loop, the continuation after it.
class OperatorClock : public platform::FixedClock {
public:
    OperatorClock() : FixedClock(QDateTime(QDate(2024, 3, 15), QTime(10, 30))) {}
    void pause(int milliseconds) override {
        if (const auto action = next())
            action();
        FixedClock::pause(milliseconds);
    }
    void after(int milliseconds, QObject* context, std::function<void()> then) override {
        // What the operator does may take the continuation's window away, and the continuation with it.
        FixedClock::after(milliseconds, context,
                          [action = next(), then = std::move(then), window = QPointer<QObject>(context)] {
                              if (action)
                                  action();
                              if (window)
                                  then();
                          });
    }
    std::deque<std::function<void()>> duringPauses;

private:
    std::function<void()> next() {
        if (duringPauses.empty())
            return {};
        auto action = std::move(duringPauses.front());
        duringPauses.pop_front();
        return action;
    }
};

class LastSecondTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        platform::setClock(&clock);
    }
    // The main window shown with its splash held: the test gives the ticks.
    FrmTrelossa* shown() {
        FrmTrelossa* w = load();
        platform::Forms::show(FrmTrelossa::kName);
        w->findChild<QTimer*>("Timer1")->stop();
        for (int i = 0; i < 114; ++i)
            w->splashTick();
        return w;
    }
    static void clickOn(const char* window, const char* control) {
        platform::Form* f = platform::Forms::find(QString::fromLatin1(window));
        ASSERT_NE(f, nullptr) << window;
        testsupport::clickOnWindow(f->findChild<QWidget*>(QString::fromLatin1(control)));
    }
    static bool shownNow(const char* window) {
        const platform::Form* f = platform::Forms::find(QString::fromLatin1(window));
        return f && f->isVisible();
    }
    OperatorClock clock;
};

} // namespace

// "Uscita dal programma" clicked in the window's last second: at the end of the start, while it waits
// before pressing "Gestione Soci", or shown again by the card's "Esci" (its splash ticking meanwhile,
// and never pressing "Gestione Soci" again). The program ends once and the card does not open.
TEST_F(LastSecondTest, TheExitClickedInTheLastSecondEndsTheProgram) {
    for (const bool fromTheCard : {false, true}) {
        SCOPED_TRACE(fromTheCard ? "the card's exit" : "the start");
        restart();
        FrmTrelossa* w = shown();
        const auto exitClicked = [] { clickOn(FrmTrelossa::kName, "Command2"); };
        if (!fromTheCard) {
            clock.duringPauses = {exitClicked};
            w->splashTick();
            QCoreApplication::processEvents();
        } else {
            w->splashTick();
            QCoreApplication::processEvents();
            ASSERT_TRUE(shownNow("FrmSchedeUtenti"));
            // In the card's last second the shown window's splash ticks, many steps of it.
            clock.duringPauses = {[&] {
                QTest::qWait(20 * FrmTrelossa::kSplashStepMs);
                exitClicked();
            }};
            clickOn("FrmSchedeUtenti", "CmdEsci");
            EXPECT_TRUE(QTest::qWaitFor([&] { return ends > 0 && clock.duringPauses.empty(); }, 60000));
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(clock.duringPauses.empty());
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(platform::Forms::isLoaded(FrmTrelossa::kName));
        EXPECT_FALSE(platform::Forms::isLoaded("FrmSchedeUtenti"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A start that went on without the register says so once: the card opens without another box about
// it. Its "Esci" shows the window for its last second, the splash ticking meanwhile, and ends the
// program: the card is not opened again, and no box more is shown.
TEST_F(LastSecondTest, AStartWithoutTheRegisterSaysSoOnceAndTheCardsExitEndsTheProgram) {
    writeFile(kMainDb, QByteArray(8192, 'x'));
    writeIni("[Impostazioni]\nOnLine=Si\n");
    dialogs.expectMessage(app::unusableDatabaseMessage(path(kMainDb), kDamaged));
    FrmTrelossa* w = shown();
    w->splashTick();
    QCoreApplication::processEvents();
    ASSERT_TRUE(shownNow("FrmSchedeUtenti"));
    QTest::qWait(200); // the card's own rereads, and whatever they would tell
    EXPECT_EQ(dialogs.messages().size(), 1u);
    clock.duringPauses = {[] { QTest::qWait(20 * FrmTrelossa::kSplashStepMs); }};
    clickOn("FrmSchedeUtenti", "CmdEsci");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends > 0; }, 60000));
    QTest::qWait(20 * FrmTrelossa::kSplashStepMs);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(platform::Forms::isLoaded("FrmSchedeUtenti"));
    EXPECT_FALSE(platform::Forms::isLoaded(FrmTrelossa::kName));
    EXPECT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.pending(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The site dialog or the console opened from the bar in that second stays on the screen: the card
// opens only once the dialog is closed, or once the console's exit has shown the window again.
TEST_F(LastSecondTest, AWindowOpenedFromTheBarInTheLastSecondStaysInReach) {
    const struct {
        const char* button;
        const char* window;
        const char* closeButton;
    } cases[] = {{"Command4", "Form18", "Command2"}, {"Command3", "Form3", "Command1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        restart();
        FrmTrelossa* w = shown();
        ImpostazioniProgramma.Chip = true;
        clock.duringPauses = {[&] { clickOn(FrmTrelossa::kName, c.button); }};
        w->splashTick();
        QCoreApplication::processEvents();
        for (int i = 0; i < 5; ++i)
            w->splashTick();
        EXPECT_FALSE(platform::Forms::isLoaded("FrmSchedeUtenti"));
        EXPECT_TRUE(shownNow(c.window));

        // Closed, it gives the window back, and the card opens by itself.
        clickOn(c.window, c.closeButton);
        EXPECT_TRUE(QTest::qWaitFor([] { return shownNow("FrmSchedeUtenti"); }, 60000));
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(ends, 0);
    }
}
