// The report control end to end: a template of ours over a fixture table, printed to a PDF file
// or a preview window, checked by the rows and totals it printed.
#include "platform/ReportControl.h"
#include "FileSizeLimit.h"
#include "Fixture.h"
#include "HeldLock.h"
#include "Reference.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportDocument.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWindow>
#include <optional>

using namespace platform;

namespace {

QString dataDir() {
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("data"));
}

struct Payment {
    QString data;
    QString cognome;
    QString nome;
    QVariant abilitato;
    int attivita;
    QString tipo;
    QVariant importo;
};

const QList<Payment> kPayments = {
    {"2024-03-15", "Rossi", "Mario", 1, 3, "Mensile", 45.5},
    {"2024-03-01", "Dell'Acqua", "Anna", 0, 3, "Annuale", 1234.56},
    {"2024-03-01", "Bianchi", "Luca", QVariant(), 5, "Mensile", 45.5},
    {"2024-02-10", "Verdi", "Carla", 1, 5, "Annuale", 300},
    {"2024-03-20", "Neri", "Paolo", 1, 7, "Mensile", QVariant()},
};

// A data file with the table Pagamenti the test template reads, as the work tables are kept:
// dates as ISO text, Booleans as 0/1.
void writeDataFile(const QString& path, const QList<Payment>& payments) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec("CREATE TABLE Pagamenti (Data TEXT, Cognome TEXT, Nome TEXT, Abilitato BOOLEAN, "
                   "NumeroAttività INTEGER, tipo_abbonamento TEXT, Importo REAL, titolo_report TEXT)"))
            << q.lastError().text().toStdString();
        db.transaction();
        q.prepare("INSERT INTO Pagamenti VALUES (?, ?, ?, ?, ?, ?, ?, 'Pagamenti di marzo')");
        for (const Payment& p : payments) {
            q.addBindValue(p.data);
            q.addBindValue(p.cognome);
            q.addBindValue(p.nome);
            q.addBindValue(p.abilitato);
            q.addBindValue(p.attivita);
            q.addBindValue(p.tipo);
            q.addBindValue(p.importo);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase("fixture");
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class ReportControlTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        QFile::copy(dataDir() + "/pagamenti.rpt", path("pagamenti.rpt"));
        QFile::copy(dataDir() + "/grafico.rpt", path("grafico.rpt"));
        writeDataFile(path("ReportsRidevoRereruza.mdb"), kPayments);
        report.setPdfOutput(path("out.pdf"));
        report.setEngineSetting(67, 2);
        report.setDataFile(0, path("ReportsRidevoRereruza.mdb"));
        report.setReportFile(path("pagamenti.rpt"));
        report.setDestination(0);
    }

    // A test that stops half-way must not leave its observer (and what it captured) installed.
    void TearDown() override {
        ReportControl::setPreviewObserver(nullptr);
        Fixture::TearDown();
    }

    // The number of the error a step raises, 0 when it raises none.
    static int errorOf(const std::function<void()>& step) {
        try {
            step();
        } catch (const ReportError& e) {
            return e.number();
        }
        return 0;
    }

    QString titleLine() const { return report.lastDump().section('\n', 1, 1); }

    ReportControl report;
};

TEST_F(ReportControlTest, PrintsGroupsCountsSumsAndTheTitlePassed) {
    report.setFormula(0, "Titolo = \" Pagamenti per abbonamento  \"");
    report.setAction(1);
    EXPECT_TRUE(
        matchesReference(report.lastDump(), referencePath(__FILE__, "pagamenti-per-abbonamento.txt")));
    EXPECT_TRUE(QFile(path("out.pdf")).open(QIODevice::ReadOnly));
    EXPECT_TRUE(fileHash(path("out.pdf")).size() > 0);
    QFile pdf(path("out.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

// Stored amounts may carry a third decimal. Each counts as the row shows it, to the cent, so the
// group and grand totals are the same whichever way the rows are sorted.
TEST_F(ReportControlTest, TotalsDoNotDependOnTheSortOrder) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "importi");
        db.setDatabaseName(path("importi.mdb"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE Importi (Gruppo TEXT, Cognome TEXT, Importo REAL)"));
        const std::tuple<const char*, const char*, double> rows[] = {
            {"A", "Rossi", 33.335},  {"A", "Verdi", 0.10}, {"A", "Bianchi", 33.335}, {"A", "Neri", 0.20},
            {"A", "Gialli", 33.335}, {"B", "Blu", 0.005},  {"B", "Rosa", 0.005},
        };
        q.prepare("INSERT INTO Importi VALUES (?, ?, ?)");
        for (const auto& [gruppo, cognome, importo] : rows) {
            q.addBindValue(QString::fromLatin1(gruppo));
            q.addBindValue(QString::fromLatin1(cognome));
            q.addBindValue(importo);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase("importi");
    report.setDataFile(0, path("importi.mdb"));
    const auto totals = [this](const char* sort) {
        writeFile("importi.rpt",
                  QByteArray("[report]\ntitle: text Importi\ntable: Importi\nsort: ") + sort +
                      "\n[group]\nfield: Gruppo\nfooter: Totale {Gruppo}\nsum: Importo\n"
                      "[columns]\nCognome | Cognome | 40 | text\nImporto | Importo | 30 | amount\n"
                      "[totals]\nlabel: Totale\nsum: Importo\n");
        report.setReportFile(path("importi.rpt"));
        report.run();
        return report.lastDump().split('\n').filter(QRegularExpression("^(footer|totals) "));
    };
    const QStringList expected{"footer Totale A | Importo 100,32", "footer Totale B | Importo 0,02",
                               "totals Totale | Importo 100,34"};
    EXPECT_EQ(totals("Importo"), expected);
    EXPECT_TRUE(report.lastDump().contains("row Rossi | 33,34\n"));
    EXPECT_EQ(totals("Importo desc"), expected);
    EXPECT_EQ(totals("Cognome"), expected);
}

// The order the desk reads a list in: empty values first, names without regard to case (accented
// capitals too), numbers by value, a descending key, and rows equal on every key in the order read.
TEST_F(ReportControlTest, SortsWithoutRegardToCaseEmptyFirstNumbersByValueTiesAsRead) {
    writeFile("ordine.rpt",
              "[report]\ntitle: text Ordine\n"
              "query: WITH t(Nome, Punti, Letto) AS (VALUES ('rossi', 2, 1), ('Rossi', 10, 2),\n"
              "  (NULL, 5, 3), ('\xc3\x80lvaro', 1, 4), ('\xc3\xa0lvaro', 1, 5), ('Bianchi', 3, 6),\n"
              "  ('ROSSI', 10, 7), ('', 4, 8), ('Verdi', 9, 9), ('Verdi', 10.5, 10))\n"
              "  SELECT * FROM t\n"
              "sort: Nome, Punti desc\n"
              "[columns]\nLetto | N. | 10 | integer\n");
    report.setReportFile(path("ordine.rpt"));
    report.run();
    EXPECT_EQ(report.lastDump().split('\n').filter(QRegularExpression("^row ")).join(' '),
              "row 3 row 8 row 6 row 2 row 7 row 1 row 10 row 9 row 4 row 5");
}

// Counts read the Italian way from a thousand on ("1.200 ingressi"); a member's number stays as
// stored, being a code and no quantity.
TEST_F(ReportControlTest, CountsAndSummedWholeNumbersAreGroupedCodesAreNot) {
    // 1200 members numbered from 1001; only the group and the totals print, a page per row would
    // only slow the test.
    writeFile("ingressi.rpt",
              "[report]\ntitle: text Ingressi\ndetails: hide\n"
              "query: WITH RECURSIVE n(c) AS (SELECT 1001 UNION ALL SELECT c + 1 FROM n WHERE c < 2200)\n"
              "  SELECT 'Sala' AS Gruppo, c AS Codice, 1 AS Numero FROM n\n"
              "[group]\nfield: Gruppo\nheader: {Gruppo} dal socio {Codice}\nsum: Numero\n"
              "[columns]\nCodice | N. | 14 | integer\nNumero | Ingressi | 20 | integer\n"
              "[totals]\nlabel: Totale: {#} soci\nsum: Numero\n");
    report.setReportFile(path("ingressi.rpt"));
    report.run();
    EXPECT_TRUE(report.lastDump().contains("group Sala dal socio 1001\n"));
    EXPECT_TRUE(report.lastDump().contains("totals Totale: 1.200 soci | Ingressi 1.200\n"));
}

TEST_F(ReportControlTest, LongReportsRepeatTheHeaderOnEveryPage) {
    QList<Payment> many;
    for (int i = 0; i < 150; ++i)
        many.append({QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate),
                     QString("Socio %1").arg(i, 3, 10, QChar('0')), "Nome", 1, i % 4,
                     i < 100 ? "Annuale" : "Mensile", 10.01});
    QFile::remove(path("ReportsRidevoRereruza.mdb"));
    writeDataFile(path("ReportsRidevoRereruza.mdb"), many);
    report.setFormula(0, "Titolo = \"Elenco lungo\"");
    report.run();

    const QStringList pages = report.lastDump().split("--- page ", Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), report.lastPageCount());
    ASSERT_GE(pages.size(), 3);
    int rows = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList lines = pages[p].split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines[1], QString("title Elenco lungo | Pagina %1").arg(p + 1));
        EXPECT_EQ(lines[2], "columns Data | Cognome | Nome | Abil. | Att. | Importo");
        EXPECT_NE(lines.last().left(6), "group ")
            << "a group header left alone at the foot of page " << p + 1;
        rows += static_cast<int>(lines.filter(QRegularExpression("^row ")).size());
    }
    EXPECT_EQ(rows, 150);
    EXPECT_TRUE(report.lastDump().contains("footer Totale Annuale: 100 pagamenti | Importo 1.001,00\n"));
    EXPECT_TRUE(report.lastDump().endsWith("totals Totale generale: 150 pagamenti | Importo 1.501,50\n"));
}

TEST_F(ReportControlTest, SettingsStayFromOneRunToTheNextUntilEmptied) {
    report.setFormula(0, "Titolo = \"Dal programma\"");
    report.setSelectionFormula("{Pagamenti.NumeroAttività}=3");
    report.run();
    EXPECT_EQ(titleLine(), "title Dal programma | Pagina 1");
    EXPECT_TRUE(report.lastDump().contains("totals Totale generale: 2 pagamenti"));

    // Nothing changed: the same formula and selection are still in force.
    report.run();
    EXPECT_EQ(titleLine(), "title Dal programma | Pagina 1");
    EXPECT_TRUE(report.lastDump().contains("totals Totale generale: 2 pagamenti"));

    // Emptied: the title comes from the heading field, every row prints.
    report.setFormula(0, "");
    report.setSelectionFormula("");
    report.run();
    EXPECT_EQ(titleLine(), "title Pagamenti di marzo | Pagina 1");
    EXPECT_TRUE(report.lastDump().contains("totals Totale generale: 5 pagamenti"));
    EXPECT_EQ(report.reportFile(), path("pagamenti.rpt"));
    EXPECT_EQ(report.dataFile(0), path("ReportsRidevoRereruza.mdb"));
}

TEST_F(ReportControlTest, ASecondFormulaShowsUnderTheTitle) {
    report.setFormula(
        0, "DATI RICERCA= 'Inizio periodo di osservazione 01/03/2024 Importo pagamenti minimo 10'");
    report.setSelectionFormula("{pagamenti.abilitato} and {PAGAMENTI.Data} >= Date(2024,3,1)");
    report.run();
    const QStringList lines = report.lastDump().split('\n');
    EXPECT_EQ(lines[1], "title Pagamenti di marzo | Pagina 1");
    EXPECT_EQ(lines[2], "subtitle Inizio periodo di osservazione 01/03/2024 Importo pagamenti minimo 10");
    EXPECT_TRUE(report.lastDump().contains("totals Totale generale: 2 pagamenti | Importo 45,50\n"));
}

TEST_F(ReportControlTest, AQueryTemplateDrawsItsChart) {
    report.setReportFile(QDir::toNativeSeparators(folder.path()) + "\\grafico.rpt");
    report.setSelectionFormula("{Incassi.Importo} > 100 or {Incassi.tipo_abbonamento} = 'Mensile'");
    report.run();
    EXPECT_TRUE(matchesReference(report.lastDump(), referencePath(__FILE__, "incassi-con-grafico.txt")));
    EXPECT_GT(QFileInfo(path("out.pdf")).size(), 0);
}

TEST_F(ReportControlTest, ThePreviewOpensMaximisedWithoutBlocking) {
    QPrintPreviewDialog* seen = nullptr;
    ReportControl::setPreviewObserver([&](QPrintPreviewDialog* d) { seen = d; });
    report.setPdfOutput({});
    report.setWindowTitle("Soci inattivi");
    report.setWindowState(2);
    report.setFormula(0, "Titolo = \"Anteprima\"");
    report.setAction(1);
    ReportControl::setPreviewObserver(nullptr);

    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen, report.previewWindow());
    EXPECT_TRUE(seen->isVisible());
    EXPECT_FALSE(seen->isModal());
    EXPECT_TRUE(seen->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(seen->windowTitle(), "Soci inattivi");
    auto* pages = seen->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->pageCount(), report.lastPageCount());
    EXPECT_EQ(seen->printer()->pageLayout().orientation(), QPageLayout::Portrait);
    seen->close(); // deletes itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(report.previewWindow(), nullptr);
}

TEST_F(ReportControlTest, EveryFailureHasItsNumber) {
    const QString data = path("ReportsRidevoRereruza.mdb");
    const auto withTemplate = [this](const QByteArray& text) {
        writeFile("prova.rpt", text);
        report.setReportFile(path("prova.rpt"));
    };
    const QByteArray columns = "[columns]\nCognome | Cognome | 40 | text\n";
    struct Case {
        const char* name;
        std::function<void()> setUp;
        int number;
    };
    std::optional<FileSizeLimit> full;
    const std::vector<Case> cases = {
        {"missing template", [&] { report.setReportFile(path("nessuno.rpt")); }, 501},
        {"template is a folder", [&] { report.setReportFile(folder.path()); }, 501},
        {"no template given", [&] { report.setReportFile(""); }, 501},
        {"template not in our format", [&] { withTemplate("{\\rtf1 garbage"); }, 502},
        {"missing data file", [&] { report.setDataFile(0, path("manca.mdb")); }, 503},
        {"data file not a database",
         [&] {
             writeFile("rotto.mdb", QByteArray(4096, 'x'));
             report.setDataFile(0, path("rotto.mdb"));
         },
         503},
        {"unknown table", [&] { withTemplate("[report]\ntable: Soci\n" + columns); }, 504},
        {"unknown column field",
         [&] { withTemplate("[report]\ntable: Pagamenti\n[columns]\nCodice | Codice | 20 | integer\n"); },
         504},
        {"unknown field in a group text",
         [&] {
             withTemplate("[report]\ntable: Pagamenti\n[group]\nfield: Cognome\nheader: {Corso}\n" + columns);
         },
         504},
        {"unknown field in the selection", [&] { report.setSelectionFormula("{Pagamenti.Codice}=1"); }, 504},
        {"unknown table in the selection",
         [&] { report.setSelectionFormula("{Anagrafica.Cognome}='Rossi'"); }, 504},
        {"template selection does not parse",
         [&] { withTemplate("[report]\ntable: Pagamenti\nselect: {Pagamenti.Importo} >\n" + columns); }, 506},
        {"text field used as a condition", [&] { report.setSelectionFormula("{Pagamenti.Cognome}"); }, 507},
        {"number compared with a text", [&] { report.setSelectionFormula("{Pagamenti.Importo} = 'tanto'"); },
         507},
        {"query that writes", [&] { withTemplate("[report]\nquery: DELETE FROM Pagamenti\n" + columns); },
         508},
        {"two statements",
         [&] { withTemplate("[report]\nquery: SELECT * FROM Pagamenti; DROP TABLE Pagamenti\n" + columns); },
         508},
        {"unknown table in a query",
         [&] { withTemplate("[report]\nquery: SELECT Cognome FROM Manca\n" + columns); }, 504},
        {"unknown field in a query",
         [&] { withTemplate("[report]\nquery: SELECT Codice FROM Pagamenti\n" + columns); }, 504},
        {"query the database refuses",
         [&] { withTemplate("[report]\nquery: SELECT Cognome FROM Pagamenti GROUP BY\n" + columns); }, 509},
        {"PDF file in a missing folder", [&] { report.setPdfOutput(path("manca/out.pdf")); }, 511},
        {"PDF file cut short by a full disk", [&] { full.emplace(64); }, 511},
    };
    const QByteArray before = fileHash(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report.setReportFile(path("pagamenti.rpt"));
        report.setDataFile(0, data);
        report.setSelectionFormula("");
        report.setPdfOutput(path("out.pdf"));
        report.run(); // a good run first, so a failure cannot hide behind the one before
        const QString goodDump = report.lastDump();
        const QByteArray goodPdf = fileHash(path("out.pdf"));
        c.setUp();
        EXPECT_EQ(errorOf([&] { report.setAction(1); }), c.number);
        full.reset();
        EXPECT_EQ(report.lastDump(), goodDump) << "a failed run changed what the last one printed";
        EXPECT_EQ(fileHash(path("out.pdf")), goodPdf) << "a failed run changed the last one's file";
    }
    // A template only reads: the work table is as it was.
    EXPECT_EQ(fileHash(data), before);
}

// A data file another desk's long write holds, in a process of its own: the run fails with the
// program's words for it and what to do, never the engine's, and prints nothing; once the other desk
// is done the same run prints.
TEST_F(ReportControlTest, ADataFileAnotherDeskHoldsIsToldInTheProgramsWords) {
    report.run();
    const QString printed = report.lastDump();
    HeldLock lock(path("ReportsRidevoRereruza.mdb"), HeldLock::Exclusive);
    ASSERT_TRUE(lock.held());
    try {
        report.setAction(1);
        ADD_FAILURE() << "the run read a file another desk holds";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.number(), 503);
        EXPECT_TRUE(e.description().contains(platform::busyReason())) << e.description().toStdString();
        EXPECT_FALSE(e.description().contains(QStringLiteral("locked"))) << e.description().toStdString();
    }
    EXPECT_EQ(report.lastDump(), printed);
    EXPECT_TRUE(lock.release()); // held by the other process all along
    report.setAction(1);
}

// A report's PDF cut short by a full disk, wherever the writing stops, is a failure with its number,
// and the file written before it stays as it was, with nothing left beside it. Surnames in many
// alphabets make the PDF carry a large font, which the PDF writer sends in one piece.
TEST_F(ReportControlTest, APdfCutShortAnywhereIsAFailureAndKeepsTheEarlierFile) {
    QList<Payment> payments;
    QString letters; // Latin with its accents, Greek and Cyrillic
    for (const auto& [first, last] : {std::pair{0xC0, 0x17F}, {0x391, 0x3C9}, {0x410, 0x44F}})
        for (int u = first; u <= last; ++u)
            letters += QChar(u);
    for (int i = 0; i < 200; ++i) {
        QString surname;
        for (int k = 0; k < 10; ++k)
            surname += letters.at((i * 10 + k) % letters.size());
        payments.push_back({"2024-03-01", surname, "Anna", 1, 3, i % 2 ? "Mensile" : "Annuale", 10 + i});
    }
    writeDataFile(path("stranieri.mdb"), payments);
    const report::ReportTemplate t = report::loadTemplate(path("pagamenti.rpt"));
    const report::ReportDocument document =
        report::ReportDocument::build(t, report::readRows(path("stranieri.mdb"), t, {}, "stranieri"), {});
    document.writePdf(path("out.pdf"), {});
    const auto whole = rlim_t(QFileInfo(path("out.pdf")).size());

    for (const FileCut& c : cutsOf(whole)) {
        SCOPED_TRACE(c.name);
        report.run(); // the earlier file: the fixture's report
        const QByteArray before = fileHash(path("out.pdf"));
        const int refused = inChildLimitedTo(
            c.limit, [&] { return errorOf([&] { document.writePdf(path("out.pdf"), {}); }) == 511; });
        EXPECT_EQ(refused, 1) << "reported written, or refused with another number";
        EXPECT_TRUE(fileHash(path("out.pdf")) == before) << "the earlier file was replaced";
        EXPECT_EQ(QDir(folder.path()).entryList({"out.pdf*"}, QDir::Files), QStringList{"out.pdf"});
    }
}

TEST_F(ReportControlTest, BadSettingsAreRefusedWhenMade) {
    EXPECT_EQ(errorOf([&] { report.setFormula(0, "Titolo = senza virgolette"); }), 505);
    // The text is kept, so the run refuses it as well instead of printing an old title.
    EXPECT_EQ(errorOf([&] { report.run(); }), 505);
    report.setFormula(0, "");
    EXPECT_EQ(errorOf([&] { report.setSelectionFormula("{Pagamenti.Importo} >"); }), 506);
    EXPECT_EQ(errorOf([&] { report.run(); }), 506);
    report.setSelectionFormula("");
    EXPECT_EQ(errorOf([&] { report.setDestination(1); }), 510);
    EXPECT_EQ(errorOf([&] { report.setWindowState(3); }), 510);
    EXPECT_EQ(errorOf([&] { report.setAction(0); }), 510);
    EXPECT_EQ(errorOf([&] { report.setDataFile(-1, "x"); }), 510);
    EXPECT_EQ(errorOf([&] { report.run(); }), 0);
}

TEST_F(ReportControlTest, AMissingTemplateLeavesTheWorkTableAsItWas) {
    const QByteArray before = fileHash(path("ReportsRidevoRereruza.mdb"));
    report.setReportFile(QDir::toNativeSeparators(folder.path()) + "\\soci.rpt");
    try {
        report.setAction(1);
        FAIL() << "ran without a template";
    } catch (const ReportError& e) {
        EXPECT_EQ(reportErrorMessage(e),
                  "Errore nella produzione del report 501 Impossibile aprire il modello di report: " +
                      path("soci.rpt"));
    }
    EXPECT_EQ(fileHash(path("ReportsRidevoRereruza.mdb")), before);
    EXPECT_TRUE(report.lastDump().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("out.pdf")));
}

// The preview opens over the window in use, owned by it, most of the screen wide with the page's
// width in view, and is the active window even when the caller gives the focus back to a window of
// its own after the run (a dialog that unloads). The print dialog proposes the document's name as a
// file in an existing folder, and printing to that file writes it.
TEST_F(ReportControlTest, ThePreviewOpensReadableInFrontAndPrintsToTheProposedFile) {
    Form opener("FrmApre");
    opener.resize(300, 200);
    opener.show();
    opener.activate();
    Form other("FrmAltra");
    other.show();
    QPrintPreviewDialog* seen = nullptr;
    ReportControl::setPreviewObserver([&](QPrintPreviewDialog* d) { seen = d; });
    report.setPdfOutput({});
    report.setWindowState(0);
    report.setFormula(0, "Titolo = \"Periodo  :  13/12/2026 - 13/12/2026\"");
    report.run();
    other.activate(); // the caller's own window, after the run
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ReportControl::setPreviewObserver(nullptr);

    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->windowHandle()->transientParent(), opener.windowHandle());
    EXPECT_EQ(QApplication::activeWindow(), seen);
    const QRect screen = seen->screen()->availableGeometry();
    EXPECT_GE(seen->width(), screen.width() * 8 / 10);
    EXPECT_GE(seen->height(), screen.height() * 8 / 10);
    EXPECT_TRUE(screen.contains(seen->frameGeometry()));
    auto* pages = seen->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->zoomMode(), QPrintPreviewWidget::FitToWidth);

    EXPECT_EQ(seen->printer()->docName(), "Periodo - 13-12-2026 - 13-12-2026");
    const QString proposed = QDir(folder.path()).filePath(seen->printer()->docName() + ".pdf");
    seen->printer()->setOutputFormat(QPrinter::PdfFormat);
    seen->printer()->setOutputFileName(proposed);
    pages->print();
    QFile pdf(proposed);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << proposed.toStdString();
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    seen->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(DocumentName, HoldsNoSeparatorNorACharacterAFileNameCannotHold) {
    const struct {
        QString title;
        QString name;
    } cases[] = {
        {"Periodo  :  13/12/2026 - 13/12/2026", "Periodo - 13-12-2026 - 13-12-2026"},
        {"Soci al 13.12.2026", "Soci al 13-12-2026"}, // a dot would be read as an extension
        {"../../etc/passwd", "etc-passwd"},
        {"Incassi 1\\2 *?\"<>|", "Incassi 1-2"},
        {"  Riga\tcon\ntab  ", "Riga-con-tab"},
        {"Attività € 'mese'", "Attività € 'mese'"},
        {"", "Report"},
        {" /:. ", "Report"},
        {QString(300, QChar(u'à')), QString(100, QChar(u'à'))}, // 200 bytes at most
        // Cut between whole characters only: an emoji, a flag of two code points.
        {QString(199, u'a') + QString::fromUtf8("😀"), QString(199, u'a')},
        {QString(196, u'a') + QString::fromUtf8("😀x"), QString(196, u'a') + QString::fromUtf8("😀")},
        {QString(196, u'a') + QString::fromUtf8("🇮🇹"), QString(196, u'a')},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString name = documentName(c.title);
        EXPECT_EQ(name, c.name) << c.title.toStdString();
        QFile file(QDir(dir.path()).filePath(name + ".pdf"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
}

} // namespace
