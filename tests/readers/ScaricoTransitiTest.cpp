/*
 * Tests the download of stored passages (ScaricaTransiti) from simulated readers on a serial bus
 * into the Transiti table, and the Form27 window that starts it from the Form3 console. Each
 * reader is given scripted answers to its "S" request: some passages, then a closing answer
 * repeated forever. The tests check the rows stored, the messages shown, in order and with their
 * titles and icons, and the exact payloads sent. The cases cover a year inferred from the current
 * clock, holder lookup by badge, readers that fail or go silent, a record that cannot be stored, a
 * full database, a closed port, and the window's choices.
 */
#include "readers/ScaricoTransiti.h"
#include "EngineWords.h"
#include "ReadersFixture.h"
#include "Rows.h"
#include "common/Schema.h"
#include "platform/Database.h"
#include "readers/FinestreLettori.h"
#include "readers/Form27.h"
#include "readers/Form3.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <algorithm>

using R = LettoriSimulati;

namespace {

class ScaricoTest : public ReadersFixture {
protected:
    void SetUp() override {
        ReadersFixture::SetUp();
        db = platform::openDatabase(QString::fromLatin1(common::kMainConnection),
                                    path(QString::fromLatin1(common::kMainDatabaseFileName)),
                                    common::mainMigrations());
        // apriBus returns a value only on failure, so an empty result means the port opened.
        ASSERT_FALSE(readers::apriBus(kPort).has_value());
        registraSchermo();
    }
    void TearDown() override {
        ReadersFixture::TearDown();
        db = QSqlDatabase();
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
    }
    void adesso(int anno, int mese, int giorno, int ora, int minuto) {
        fixedClock->set(QDateTime(QDate(anno, mese, giorno), QTime(ora, minuto)));
    }
    // A stored passage as the reader sends it: badge, hour, minute, day, month, then a field not read.
    static R::Risposta passaggio(const char* badge, const char* hhmm, const char* ggmm) {
        // The data is badge, hhmm, ggmm and "00" run together. A four-character badge shifts
        // everything after it one place right.
        return {R::Risposta::Forma::Intera, 'Z', QByteArray(badge) + hhmm + ggmm + "00", 1, 0, {}};
    }
    // Reader n's answers to "S": the passages given, then `fine`.
    void scarico(int n, std::vector<R::Risposta> passaggi, const R::Risposta& fine = R::stato('F')) {
        // The request for single-digit reader n, e.g. n = 1 gives "01000001S". Each listed passage
        // answers one such request in turn, and from then on every request gets `fine`.
        const QByteArray s = QByteArray("0") + QByteArray::number(n) + "00000" + QByteArray::number(n) + "S";
        peer->copione(s, std::move(passaggi));
        peer->sempre(s, fine);
    }
    void socio(int visivo, const QString& badge, const QString& cognome, const QString& nome) {
        testsupport::insertRow(
            db, QStringLiteral("Anagrafica"),
            {{"CodiceVisivo", visivo}, {"NumeroBadge", badge}, {"Cognome", cognome}, {"Nome", nome}});
    }
    // Transiti in stored order: "badge|surname|name|code|place|date|time|note".
    QStringList transiti() const {
        // Rows are read in stored order, with each NULL shown as "NULL" so it differs from an
        // empty field.
        QSqlQuery q = platform::exec(db, QStringLiteral("SELECT NumeroBadge, Cognome, Nome, Codice, "
                                                        "PosizioneLettore, Data, Ora, nota FROM Transiti "
                                                        "ORDER BY indice"));
        QStringList righe;
        while (q.next()) {
            QStringList campi;
            for (int i = 0; i < 8; ++i)
                campi << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            righe << campi.join(QLatin1Char('|'));
        }
        return righe;
    }
    QStringList messaggi() const {
        QStringList m;
        for (const auto& r : dialogs.messages())
            m << r.title + QStringLiteral(": ") + r.text;
        return m;
    }
    // The completion message, announced.
    void completata() { dialogs.expectMessage(readers::kOperazioneCompletata); }

    QSqlDatabase db;
};

// The reader sends no year. A passage later than now, at minute precision, is taken as last year:
// 08:16 against 08:15 gives 2025, while 08:15 against 08:15:59 gives 2026. 31/12 on 2 January also
// falls in 2025.
TEST_F(ScaricoTest, TheYearComesFromNow) {
    const struct {
        QDateTime adesso;
        const char* hhmm;
        const char* ggmm;
        const char* data;
    } casi[] = {
        {QDateTime(QDate(2026, 1, 2), QTime(9, 0)), "2350", "3112", "2025-12-31"},
        {QDateTime(QDate(2026, 3, 7), QTime(8, 15, 59)), "0815", "0703", "2026-03-07"},
        {QDateTime(QDate(2026, 3, 7), QTime(8, 15)), "0816", "0703", "2025-03-07"},
        {QDateTime(QDate(2026, 3, 7), QTime(8, 15)), "2359", "0603", "2026-03-06"},
        {QDateTime(QDate(2026, 3, 7), QTime(8, 15)), "0000", "0803", "2025-03-08"},
    };
    lettore(1, "01", "000001", "ingresso");
    for (const auto& c : casi) {
        // The table is emptied each round, so each case checks only its own row.
        platform::exec(db, QStringLiteral("DELETE FROM Transiti"));
        fixedClock->set(c.adesso);
        scarico(1, {passaggio("123", c.hhmm, c.ggmm)});
        completata();
        readers::ScaricaTransiti(impianto(), {1});
        // A badge with no holder keeps empty names and a NULL code, and the note is always a
        // single space. The three-digit badge "123" is stored as "0123".
        EXPECT_EQ(transiti(), QStringList{QStringLiteral("0123|||NULL|ingresso|%1|%2:%3| ")
                                              .arg(QLatin1String(c.data))
                                              .arg(QLatin1String(c.hhmm).left(2))
                                              .arg(QLatin1String(c.hhmm).mid(2))})
            << c.hhmm << " " << c.ggmm;
    }
    // A passage at exactly the current minute keeps the current year.
    EXPECT_EQ(readers::annoTransito(12, 31, 23, 50, QDateTime(QDate(2026, 12, 31), QTime(23, 50))), 2026);
}

TEST_F(ScaricoTest, RowsTakeTheHolderByBadge) {
    adesso(2026, 3, 7, 12, 0);
    socio(41, QStringLiteral("0123"), QStringLiteral("Rossi"), QStringLiteral("Anna"));
    socio(42, QStringLiteral("1234"), QStringLiteral("Verdi"), QStringLiteral("Luca"));
    // The place is stored trimmed.
    lettore(1, "01", "000001", "  palestra  ");
    scarico(1, {passaggio("123", "0815", "0703"), passaggio("999", "0930", "0603")});
    completata();
    readers::ScaricaTransiti(impianto(), {1});
    EXPECT_EQ(transiti(), (QStringList{QStringLiteral("0123|Rossi|Anna|41|palestra|2026-03-07|08:15| "),
                                       QStringLiteral("0999|||NULL|palestra|2026-03-06|09:30| ")}));
    EXPECT_EQ(log(),
              (QStringList{"wait", "close wait", QStringLiteral("box:") + readers::kOperazioneCompletata}));
    // One Q, then one S per passage plus one more that draws the closing 'F', then E01 to end.
    EXPECT_EQ(peer->payloads(),
              (std::vector<QByteArray>{"01000001Q", "01000001S", "01000001S", "01000001S", "01000001E01"}));

    // Four-digit badges travel as they stand, every later field one place to the right.
    platform::exec(db, QStringLiteral("DELETE FROM Transiti"));
    common::ImpostazioniProgramma.BadgeQuattroCifre = true;
    scarico(1, {passaggio("1234", "0815", "0703")});
    completata();
    readers::ScaricaTransiti(impianto(), {1});
    EXPECT_EQ(transiti(), QStringList{QStringLiteral("1234|Verdi|Luca|42|palestra|2026-03-07|08:15| ")});
}

TEST_F(ScaricoTest, ReaderFailuresAreToldByReaderAndTheRunGoesOn) {
    adesso(2026, 3, 7, 12, 0);
    treLettori();
    // Reader 1 has nothing; reader 2 is not on the bus; reader 3 breaks off after two of its five
    // passages.
    scarico(1, {});
    peer->aggiungiLettore("02", "999999");
    scarico(3, {passaggio("001", "0800", "0703"), passaggio("002", "0801", "0703"), R::silenzio()});
    // Reader 2's failure is reported twice, then reader 3's, then reader 2's once more, each
    // titled with the reader's number and place.
    const QString palestra = QStringLiteral("Lettore 2 situato presso palestra: Errore di comunicazione.");
    // What was received is stored before the message.
    dialogs.expectMessage(readers::kErroreComunicazione)
        .expectMessage(readers::kErroreComunicazione)
        .expectMessage(readers::kErroreComunicazione)
        .whileOpen([this] { EXPECT_EQ(transiti().size(), 2); })
        .expectMessage(readers::kErroreComunicazione);
    // The completion message comes even after failures.
    completata();
    readers::ScaricaTransiti(impianto(), {1, 2, 3});
    EXPECT_EQ(messaggi(),
              (QStringList{palestra, palestra,
                           QStringLiteral("Lettore 3 situato presso piscina: Errore di comunicazione."),
                           palestra, QStringLiteral("Messaggio: Operazione completata.")}));
    EXPECT_EQ(dialogs.messages().front().icon, platform::Icon::Exclamation);
    EXPECT_EQ(transiti().size(), 2);
    // The last thing sent is the end command to reader 3.
    EXPECT_EQ(peer->payloads().back(), QByteArray("03000003E01"));
}

TEST_F(ScaricoTest, ARecordThatCannotBeStoredIsToldAndEndsThatReader) {
    adesso(2026, 3, 7, 12, 0);
    lettore(1, "01", "000001", "ingresso");
    lettore(2, "02", "000002", "uscita");
    // 31 February holds no date: the reader's pass ends there, the passage before it stays.
    scarico(1, {passaggio("001", "0800", "0602"), passaggio("002", "0800", "3102"),
                passaggio("003", "0800", "0602")});
    scarico(2, {passaggio("004", "0900", "0602")});
    dialogs.expectMessage(
        QStringLiteral("Non è stato possibile completare la registrazione del passaggio del "
                       "badge 0002.\nErrore 13 Data o ora del passaggio non valida"));
    completata();
    readers::ScaricaTransiti(impianto(), {1, 2});
    // The failing record's message is titled with its reader.
    EXPECT_EQ(dialogs.messages().front().title, QStringLiteral("Lettore 1 situato presso ingresso"));
    EXPECT_EQ(transiti(), (QStringList{QStringLiteral("0001|||NULL|ingresso|2026-02-06|08:00| "),
                                       QStringLiteral("0004|||NULL|uscita|2026-02-06|09:00| ")}));
}

TEST_F(ScaricoTest, AFullDiskIsToldByItsCauseAndKeepsTheRowsBefore) {
    adesso(2026, 3, 7, 12, 0);
    lettore(1, "01", "000001", "ingresso");
    // The database may not grow past its size now: the rows fill its free room, then one fails.
    const QString pagine = platform::scalar(db, QStringLiteral("PRAGMA page_count")).toString();
    platform::exec(db, QStringLiteral("PRAGMA max_page_count = ") + pagine);
    scarico(1, std::vector<R::Risposta>(400, passaggio("001", "0800", "0703")));
    dialogs.expectMessage(QStringLiteral("Non è stato possibile completare la registrazione del passaggio "
                                         "del badge 0001.\nErrore 102 Il database non ha eseguito la "
                                         "richiesta: ") +
                          words::kDiskFull);
    completata();
    readers::ScaricaTransiti(impianto(), {1});
    // Every row before the failing one stays; nothing is asked of the reader after it.
    const auto payloads = peer->payloads();
    const auto richieste = std::count(payloads.begin(), payloads.end(), QByteArray("01000001S"));
    EXPECT_GT(richieste, 1);
    EXPECT_LT(richieste, 400);
    // The passage answering the last S is the one that failed, so rows number one fewer than the S
    // requests. E01 is still sent at the end.
    EXPECT_EQ(transiti().size(), richieste - 1);
    EXPECT_EQ(payloads.back(), QByteArray("01000001E01"));
}

TEST_F(ScaricoTest, WithThePortClosedTheRunEndsInOrder) {
    // With the bus closed, three communication errors are shown before completion, and nothing is
    // sent or stored.
    readers::statoLettori().bus.chiudi();
    lettore(1, "01", "000001", "ingresso");
    for (int i = 0; i < 3; ++i)
        dialogs.expectMessage(readers::kErroreComunicazione);
    completata();
    readers::ScaricaTransiti(impianto(), {1});
    EXPECT_TRUE(peer->payloads().empty());
    EXPECT_TRUE(transiti().isEmpty());
}

class Form27Test : public ScaricoTest {
protected:
    // Loads the console first, then opens the download window off-line, which apriScarico
    // requires.
    readers::Form27* apri() {
        platform::Forms::load(QLatin1String(readers::Form3::kName));
        common::ImpostazioniProgramma.OnLine = false;
        readers::apriScarico();
        return platform::Forms::find<readers::Form27>(QLatin1String(readers::Form27::kName));
    }
    template <class T> T* c(readers::Form27* f, const char* nome) {
        return f->control<T>(QLatin1String(nome));
    }
    readers::Form3* console() {
        return platform::Forms::find<readers::Form3>(QLatin1String(readers::Form3::kName));
    }
};

TEST_F(Form27Test, OneReaderChosen) {
    treLettori();
    readers::Form27* f = apri();
    ASSERT_TRUE(f);
    // The console stays disabled while the download window is open.
    EXPECT_FALSE(console()->isEnabled());
    auto* combo = c<QComboBox>(f, "Combo1");
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Lettore 2 - situato presso : palestra"));
    EXPECT_EQ(f->control(QStringLiteral("Label1"))->property("text").toString(),
              QStringLiteral("Numero lettori : 3"));
    EXPECT_FALSE(combo->isEnabled());

    c<QRadioButton>(f, "Option2")->click();
    EXPECT_TRUE(combo->isEnabled());
    dialogs.expectMessage(QStringLiteral("Scegliere il lettore."));
    // Choosing "one reader" without picking one is an error, and the window stays open.
    c<QPushButton>(f, "Command1")->click();
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Errore"));
    ASSERT_TRUE(platform::Forms::isLoaded(QLatin1String(readers::Form27::kName)));

    combo->setCurrentIndex(1);
    scarico(2, {});
    completata();
    c<QPushButton>(f, "Command1")->click();
    // Only reader 2, the combo's second entry, is downloaded, after which the window closes and
    // the console comes back.
    EXPECT_EQ(peer->payloads(), (std::vector<QByteArray>{"02000002Q", "02000002S", "02000002E01"}));
    EXPECT_FALSE(platform::Forms::isLoaded(QLatin1String(readers::Form27::kName)));
    EXPECT_TRUE(console()->isEnabled());
}

TEST_F(Form27Test, NoReaderWithAllReaders) {
    readers::Form27* f = apri();
    ASSERT_TRUE(f);
    completata();
    c<QPushButton>(f, "Command1")->click();
    // With no readers nothing is sent, yet completion is still reported.
    EXPECT_TRUE(peer->payloads().empty());
    EXPECT_TRUE(console()->isEnabled());
}

TEST_F(Form27Test, RefusedOnLineAndCancelled) {
    platform::Forms::load(QLatin1String(readers::Form3::kName));
    common::ImpostazioniProgramma.OnLine = true;
    dialogs.expectMessage(
        QStringLiteral("Impossibile effettuare lo scarico dello storico nella modalità On Line"));
    readers::Form3* c3 = console();
    // On line, the console's download entry is refused and opens no window.
    c3->voce(QStringLiteral("scarico"))->trigger();
    EXPECT_FALSE(platform::Forms::isLoaded(QLatin1String(readers::Form27::kName)));
    EXPECT_TRUE(c3->isEnabled());

    readers::Form27* f = apri();
    ASSERT_TRUE(f);
    // Command2 closes the window without sending anything.
    c<QPushButton>(f, "Command2")->click();
    EXPECT_FALSE(platform::Forms::isLoaded(QLatin1String(readers::Form27::kName)));
    EXPECT_TRUE(c3->isEnabled());
    EXPECT_TRUE(peer->payloads().empty());
}

} // namespace
