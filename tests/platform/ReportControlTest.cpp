// The report control end to end: a template of ours over a fixture table, printed to a PDF file
// or a preview window, checked by the rows and totals it printed.
#include "platform/ReportControl.h"
#include "Fixture.h"
#include "Reference.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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
        {"query the database refuses",
         [&] { withTemplate("[report]\nquery: SELECT Cognome FROM Pagamenti GROUP BY\n" + columns); }, 509},
        {"PDF file in a missing folder", [&] { report.setPdfOutput(path("manca/out.pdf")); }, 511},
        {"PDF file cut short by a full disk", [&] { report.setPdfOutput(QStringLiteral("/dev/full")); }, 511},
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
        c.setUp();
        EXPECT_EQ(errorOf([&] { report.setAction(1); }), c.number);
        EXPECT_EQ(report.lastDump(), goodDump) << "a failed run changed what the last one printed";
    }
    // A template only reads: the work table is as it was.
    EXPECT_EQ(fileHash(data), before);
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

} // namespace
