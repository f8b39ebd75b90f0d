// Rendering cost of the report engine: 10,000 rows printed through a template to a PDF file, next
// to the same report drawn straight onto a QPdfWriter: the rows read and sorted by the database,
// grouped, every cell formatted and drawn, a header on every page, the group and general totals.
// Run them interleaved: --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
#include "platform/Money.h"
#include "platform/ReportControl.h"
#include "platform/SystemInfo.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Rows inserted into pagamenti2 and reported as the "rows" counter by both benchmarks, which read
// the same table.
constexpr int kRows = 10000;

// Holds a temporary folder with a SQLite data file of kRows payments and a report template over
// it; destroying the object removes the folder and both files.
struct Data {
    QTemporaryDir dir;
    QString dataFile;
    QString templateFile;

    Data() {
        dataFile = dir.filePath("ReportsRidevoRereruza.mdb");
        templateFile = dir.filePath("pagamenti.rpt");
        {
            // The named connection keeps this setup apart from the default one. The inner block
            // ends before removeDatabase, so no handle or query still uses the connection when it
            // is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench");
            db.setDatabaseName(dataFile);
            db.open();
            QSqlQuery q(db);
            q.exec("CREATE TABLE pagamenti2 (Data TEXT, Cognome TEXT, Nome TEXT, tipo_abbonamento TEXT, "
                   "rata INTEGER, Importo REAL)");
            // One transaction around all inserts; otherwise SQLite commits each of the 10,000 rows
            // separately.
            db.transaction();
            q.prepare("INSERT INTO pagamenti2 VALUES (?, ?, ?, ?, ?, ?)");
            const QStringList types = {"Annuale", "Mensile", "Trimestrale", "Ingresso"};
            for (int i = 0; i < kRows; ++i) {
                // Dates cycle through 366 days from 2024-01-01, a leap year. For example, i = 400
                // gives 400 % 366 = 34, which is 2024-02-04.
                const QString date = QDate(2024, 1, 1).addDays(i % 366).toString(Qt::ISODate);
                // Zero-padded to five digits (i = 42 gives Cognome00042), so text order of
                // surnames equals numeric order.
                const QString surname = QString("Cognome%1").arg(i, 5, 10, QChar('0'));
                const QString name = QString("Nome%1").arg(i % 97);
                // The four types take turns, so each group gets 2,500 rows.
                const QString type = types[i % types.size()];
                // Amounts run from 10 up to 10 + 499 * 1.37 = 693.63. For example, i = 3 gives
                // 14.11.
                const double amount = 10 + (i % 500) * 1.37;
                q.addBindValue(date);
                q.addBindValue(surname);
                q.addBindValue(name);
                q.addBindValue(type);
                q.addBindValue(i % 12 + 1);
                q.addBindValue(amount);
                q.exec();
            }
            db.commit();
        }
        QSqlDatabase::removeDatabase("bench");
        QFile t(templateFile);
        t.open(QIODevice::WriteOnly);
        // Report sorted by Data and Cognome, grouped by tipo_abbonamento, with a count and an
        // Importo sum per group and overall. The column widths 24, 40, 30, 30, 14 add up to the
        // millimetre offsets 0, 24, 64, 94, 124, 138 used as lefts in BM_PlainReportToPdf.
        t.write(R"([report]
title: formula Titolo
table: pagamenti2
sort: Data, Cognome

[group]
field: tipo_abbonamento
header: Abbonamento: {tipo_abbonamento}
footer: Totale {tipo_abbonamento}: {#} pagamenti
sum: Importo

[columns]
Data             | Data        | 24 | date
Cognome          | Cognome     | 40 | text
Nome             | Nome        | 30 | text
tipo_abbonamento | Abbonamento | 30 | text
rata             | Rata        | 14 | integer
Importo          | Importo     | 28 | amount

[totals]
label: Totale generale: {#} pagamenti
sum: Importo
)");
    }
};

// Function-local static: the data is built once, on the first call from either benchmark, before
// its timed loop, and then shared.
Data& data() {
    static Data d;
    return d;
}

void BM_ReportToPdf(benchmark::State& state) {
    Data& d = data();
    // Configured once outside the loop, so only setAction(1) is timed; every pass uses the same
    // output path.
    platform::ReportControl report;
    report.setDataFile(0, d.dataFile);
    report.setReportFile(d.templateFile);
    report.setFormula(0, "Titolo = \"Pagamenti del periodo\"");
    report.setPdfOutput(d.dir.filePath("report.pdf"));
    for (auto _ : state)
        report.setAction(1);
    // Counters come from the last run only.
    state.counters["pages"] = report.lastPageCount();
    state.counters["rows"] = kRows;
}
// Each repetition runs for at least three seconds.
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Same work drawn straight: the rows read and sorted (group, then the template's order), a header
// on every page, each group's heading, every cell formatted and drawn, group and general totals.
void BM_PlainReportToPdf(benchmark::State& state) {
    Data& d = data();
    int pages = 0;
    for (auto _ : state) {
        // The connection is added, opened and removed inside every iteration, so its cost is timed
        // too.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "plain");
        db.setDatabaseName(d.dataFile);
        db.open();
        {
            QPdfWriter writer(d.dir.filePath("plain.pdf"));
            // At 600 dpi with zero margins, k is 600 / 25.4, about 23.6 device units per
            // millimetre.
            writer.setResolution(600);
            writer.setPageLayout(
                QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            QPainter painter(&writer);
            QFont font;
            font.setPointSizeF(9);
            painter.setFont(font);
            const double k = writer.logicalDpiY() / 25.4;
            // Lines run from 12 mm to 285 mm in 4.6 mm steps, about 59 lines per page including
            // the two header lines.
            const double top = 12 * k, bottom = 285 * k, step = 4.6 * k;
            const double lefts[] = {0, 24, 64, 94, 124, 138};
            const QString captions[] = {"Data", "Cognome", "Nome", "Abbonamento", "Rata", "Importo"};
            double y = top;
            pages = 1;
            const auto text = [&](const QString& s, double xMm) {
                // Every x gets a fixed 12 mm left margin; the baseline sits three quarters of a
                // step below y.
                painter.drawText(QPointF((12 + xMm) * k, y + step * 0.75), s);
            };
            // Resets y to the top, then draws the title, the page number at 150 mm and the
            // captions.
            const auto header = [&] {
                y = top;
                text("Pagamenti del periodo", 0);
                text(QString("Pagina %1").arg(pages), 150);
                y += step;
                for (int i = 0; i < 6; ++i)
                    text(captions[i], lefts[i]);
                y += step;
            };
            // Called before every line drawn after a header, so no line runs past bottom; a new
            // page starts with its own header.
            const auto room = [&] {
                if (y + step > bottom) {
                    writer.newPage();
                    ++pages;
                    header();
                }
            };
            header();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // The group comes first in ORDER BY so each group's rows are contiguous; within a
            // group the template's Data, Cognome order follows.
            q.exec("SELECT Data, Cognome, Nome, tipo_abbonamento, rata, Importo FROM pagamenti2 "
                   "ORDER BY tipo_abbonamento, Data, Cognome");
            QString group;
            bool first = true;
            int groupRows = 0, allRows = 0;
            platform::Money groupSum, allSum;
            // Reads group, groupRows and groupSum, so it must run before they are reset for the
            // next group.
            const auto footer = [&] {
                room();
                text(QString("Totale %1: %2 pagamenti").arg(group).arg(groupRows), 0);
                text(groupSum.toString(), lefts[5]);
                y += step;
            };
            while (q.next()) {
                const QString type = q.value(3).toString();
                // first forces a heading on the first row, since group starts out empty.
                if (first || type != group) {
                    if (!first)
                        footer();
                    first = false;
                    group = type;
                    groupRows = 0;
                    groupSum = {};
                    room();
                    text("Abbonamento: " + type, 0);
                    y += step;
                }
                room();
                const platform::Money amount =
                    platform::Money::fromDatabase(q.value(5)).value_or(platform::Money());
                const QString iso = q.value(0).toString();
                // Reorders ISO text by position: 2024-02-04 becomes 04/02/2024.
                text(iso.mid(8, 2) + '/' + iso.mid(5, 2) + '/' + iso.left(4), lefts[0]);
                text(q.value(1).toString(), lefts[1]);
                text(q.value(2).toString(), lefts[2]);
                text(type, lefts[3]);
                text(QString::number(q.value(4).toLongLong()), lefts[4]);
                text(amount.toString(), lefts[5]);
                y += step;
                groupSum += amount;
                allSum += amount;
                ++groupRows;
                ++allRows;
            }
            // With no rows there is no group footer, only the general total with 0 payments.
            if (!first)
                footer();
            room();
            text(QString("Totale generale: %1 pagamenti").arg(allRows), 0);
            text(allSum.toString(), lefts[5]);
        }
        db.close();
        // Drops the last handle so removeDatabase finds the connection unused.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("plain");
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_PlainReportToPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    platform::keepFreedMemory(); // as the program starts
    // Lets QApplication start without a display unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QPdfWriter, QPainter and QFont need a GUI application, so it must exist before any benchmark
    // runs.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
