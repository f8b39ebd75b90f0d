// The period reports on a club's ten seasons of money (bench/support/BenchPayments.h: 100,000
// members, 1,000,000 payments, 100,000 recharges): the refill of pagamenti2 with "Tutto" for the
// previous-season kind's season and for a period spanning every season, each beside the raw ATTACH,
// DELETE and two INSERT … SELECT of the same rows in one transaction; then the cash sheet printed to
// PDF, by day for the season and in full for its busiest month and for the whole season, each beside
// the same rows read, sorted and drawn straight onto a QPdfWriter in the same fonts, one drawText
// per cell, with the same page headers, rules and totals.
//
// The whole season's sheet is timed once per repetition, right after its period is filled, as the
// desk prints it; run the two side by side, interleaved, e.g.
//   bench_payment_reports --benchmark_filter=CashSheetFull_Season --benchmark_repetitions=12
//       --benchmark_enable_random_interleaving=true
// and compare their medians: the machine's pace drifts over minutes, more than the gap measured.
//
// The data is generated once into RIDEVO_BENCH_DATA/payments (by default bench-data in the build
// folder) and reused by later runs.
#include "common/Schema.h"
#include "platform/Database.h"
#include "platform/Money.h"
#include "platform/ReportControl.h"
#include "reports/PagamentiReport.h"
#include "support/BenchDesk.h"
#include "support/BenchPayments.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

using bench::db;

QString dataFolder;

QSqlDatabase reportsDb() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

struct Period {
    QDate from;
    QDate to;
};

// What kind 5 presets on the benchmarks' day: the season from September of last year.
Period season() {
    const reports::DatePeriodo d = reports::datePreimpostate(5, bench::paymentsLastDay());
    return {QDate::fromString(d.da, QStringLiteral("dd/MM/yyyy")),
            QDate::fromString(d.a, QStringLiteral("dd/MM/yyyy"))};
}
Period everySeason() {
    return {QDate(bench::kPaymentFirstSeason, 9, 1), season().to};
}

QString heading(const Period& p) {
    return reports::titoloPeriodo(p.from.toString(QStringLiteral("dd/MM/yyyy")),
                                  p.to.toString(QStringLiteral("dd/MM/yyyy")));
}

int workRows() {
    return platform::scalar(reportsDb(), QStringLiteral("SELECT count(*) FROM pagamenti2")).toInt();
}

void fill(const Period& p) {
    reports::riempiPeriodo(reportsDb(), db(), p.from, p.to, heading(p), reports::RighePeriodo::Tutto);
}

void programFill(benchmark::State& state, const Period& p) {
    fill(p); // untimed: every timed round empties what a round left
    for (auto _ : state)
        fill(p);
    state.counters["rows"] = workRows();
}

// The raw statements: the payment columns listed once, as the program finds them, then the same
// attach, transaction, delete and copies.
void plainFill(benchmark::State& state, const Period& p) {
    QStringList columns;
    {
        QSqlQuery q =
            platform::exec(db(), QStringLiteral("SELECT name FROM pragma_table_info('Pagamenti_1')"));
        while (q.next())
            columns << QLatin1Char('"') + q.value(0).toString() + QLatin1Char('"');
    }
    const QString payments =
        QStringLiteral("INSERT INTO pagamenti2 (%1, titolo_report) SELECT %1, ? FROM principale.Pagamenti_1 "
                       "WHERE Data >= ? AND Data <= ? AND Ricevutaannullata = 0")
            .arg(columns.join(u','));
    const QString recharges = QStringLiteral(
        "INSERT INTO pagamenti2 (Id, Data, Importo, Nome, Cognome, tipo_abbonamento, NumeroBadge, "
        "titolo_report) SELECT Id, Data, Importo, Nome, Cognome, ?, NumeroCarta, ? FROM principale.prepagato "
        "WHERE Data >= ? AND Data <= ?");
    const QString from = p.from.toString(Qt::ISODate), to = p.to.toString(Qt::ISODate), title = heading(p);
    const auto round = [&] {
        QSqlDatabase r = reportsDb();
        platform::exec(
            db(), QStringLiteral("SELECT EXISTS (SELECT 1 FROM Pagamenti_1 WHERE Ricevutaannullata = 0)"));
        platform::exec(r, QStringLiteral("ATTACH DATABASE ? AS principale"), {db().databaseName()});
        r.transaction();
        platform::exec(r, QStringLiteral("DELETE FROM pagamenti2"));
        platform::exec(r, payments, {title, from, to});
        platform::exec(r, recharges, {reports::abbonamentoPrepagato(), title, from, to});
        r.commit();
        platform::exec(r, QStringLiteral("DETACH DATABASE principale"));
    };
    round();
    for (auto _ : state)
        round();
    state.counters["rows"] = workRows();
}

void BM_Fill_Season(benchmark::State& state) {
    programFill(state, season());
}
BENCHMARK(BM_Fill_Season)->Unit(benchmark::kMillisecond)->Iterations(5);

// Same work: the raw ATTACH, DELETE and two INSERT … SELECT of the season.
void BM_Fill_Season_PlainStatements(benchmark::State& state) {
    plainFill(state, season());
}
BENCHMARK(BM_Fill_Season_PlainStatements)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Fill_EverySeason(benchmark::State& state) {
    programFill(state, everySeason());
}
BENCHMARK(BM_Fill_EverySeason)->Unit(benchmark::kMillisecond)->Iterations(3);

// Same work: the raw statements over every season.
void BM_Fill_EverySeason_PlainStatements(benchmark::State& state) {
    plainFill(state, everySeason());
}
BENCHMARK(BM_Fill_EverySeason_PlainStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

// The season's busiest calendar month.
Period busiestMonth() {
    const Period s = season();
    const QString first =
        platform::scalar(
            db(),
            QStringLiteral("SELECT substr(Data, 1, 7) || '-01' FROM Pagamenti_1 WHERE Data >= ? AND "
                           "Data <= ? GROUP BY 1 ORDER BY count(*) DESC LIMIT 1"),
            {s.from.toString(Qt::ISODate), s.to.toString(Qt::ISODate)})
            .toString();
    const QDate from = QDate::fromString(first, Qt::ISODate);
    return {from, from.addMonths(1).addDays(-1)};
}

QTemporaryDir& outputs() {
    static QTemporaryDir dir;
    return dir;
}

// The cash sheet as the period dialog prints it, to a PDF file.
void cashSheet(benchmark::State& state, const Period& p, const char* templateName) {
    fill(p);
    platform::ReportControl report;
    report.setDataFile(0, reportsDb().databaseName());
    report.setFormula(0, QStringLiteral("Titolo = \" Tutti i pagamenti \""));
    report.setReportFile(QDir(QStringLiteral(TEMPLATES_DIR)).filePath(QString::fromLatin1(templateName)));
    report.setPdfOutput(outputs().filePath(QStringLiteral("cassa.pdf")));
    for (auto _ : state)
        report.run();
    state.counters["rows"] = workRows();
    state.counters["pages"] = report.lastPageCount();
}

// The straight drawing: A4 at the engine's resolution and margins, a header on every page (the
// title in bold, the page number, the period, the column captions in bold over a rule), one line
// of cells per row at the engine's heights, the totals in bold under a double rule: what the
// engine's page shows, in the same fonts.
class PlainPage {
public:
    PlainPage(const QString& file, bool landscape, QStringList captions, std::vector<double> lefts)
        : m_writer(file), m_captions(std::move(captions)), m_lefts(std::move(lefts)) {
        m_writer.setResolution(600);
        m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                           landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                           QMarginsF(0, 0, 0, 0)));
        m_painter.begin(&m_writer);
        m_k = m_writer.logicalDpiY() / 25.4;
        m_bottom = ((landscape ? 210 : 297) - 12) * m_k;
        m_right = ((landscape ? 297 : 210) - 12) * m_k;
        m_title = font(14, true);
        m_small = font(10, false);
        m_bold = font(9, true);
        m_detail = font(9, false);
        m_totals = font(10, true);
    }
    // The heading of every page, set before the first line.
    void heading(const QString& title, const QString& subtitle) {
        m_titleText = title;
        m_subtitle = subtitle;
        header();
    }
    void line(const QStringList& cells) { line(cells, m_detail, 4.6, 0); }
    void totals(const QStringList& cells) { line(cells, m_totals, 9, 1.6); }
    int pages() const { return m_pages; }

private:
    static QFont font(double points, bool bold) {
        QFont f;
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }
    void text(const QFont& f, const QString& s, double xMm, double hMm) {
        if (m_font != &f) {
            m_painter.setFont(f);
            m_font = &f;
        }
        m_painter.drawText(QPointF((12 + xMm) * m_k, m_y + hMm * m_k * 0.75), s);
    }
    void rule(double yMm, double widthMm) {
        m_painter.setPen(QPen(Qt::black, widthMm * m_k));
        m_painter.drawLine(QPointF(12 * m_k, m_y + yMm * m_k), QPointF(m_right, m_y + yMm * m_k));
        m_painter.setPen(QPen(Qt::black));
    }
    void header() {
        m_y = 12 * m_k;
        text(m_title, m_titleText, 0, 9);
        text(m_small, QStringLiteral("Pagina %1").arg(m_pages), 240, 9);
        m_y += 9 * m_k;
        text(m_small, m_subtitle, 0, 6);
        m_y += 6 * m_k;
        for (qsizetype i = 0; i < m_captions.size(); ++i)
            text(m_bold, m_captions[i], m_lefts[static_cast<size_t>(i)], 7);
        rule(6.5, 0.4);
        m_y += 7 * m_k;
    }
    void line(const QStringList& cells, const QFont& f, double hMm, double rulesMm) {
        if (m_y + hMm * m_k > m_bottom) {
            m_writer.newPage();
            ++m_pages;
            header();
        }
        if (rulesMm > 0) {
            rule(1, 0.4);
            rule(1.6, 0.4);
        }
        for (qsizetype i = 0; i < cells.size(); ++i)
            text(f, cells[i], m_lefts[static_cast<size_t>(i)], hMm);
        m_y += hMm * m_k;
    }

    QPdfWriter m_writer;
    QPainter m_painter;
    QStringList m_captions;
    std::vector<double> m_lefts;
    QString m_titleText, m_subtitle;
    QFont m_title, m_small, m_bold, m_detail, m_totals;
    const QFont* m_font = nullptr;
    double m_k = 1;
    double m_bottom = 0;
    double m_right = 0;
    double m_y = 0;
    int m_pages = 1;
};

QString dayFirst(const QString& iso) {
    return iso.mid(8, 2) + QLatin1Char('/') + iso.mid(5, 2) + QLatin1Char('/') + iso.left(4);
}

// The totals per day drawn straight: the template's statement (the day's sums in cents), one line
// per day and the totals added in cents.
void BM_CashSheetByDay_Season_PlainPdf(benchmark::State& state) {
    fill(season());
    int pages = 0;
    for (auto _ : state) {
        PlainPage page(outputs().filePath(QStringLiteral("plain-giorni.pdf")), false,
                       {QStringLiteral("Giorno"), QStringLiteral("Pagamenti"), QStringLiteral("Contanti"),
                        QStringLiteral("Altri mezzi"), QStringLiteral("Importo")},
                       {0, 30, 54, 84, 114});
        QSqlQuery q = platform::execForwardOnly(
            reportsDb(),
            QStringLiteral(
                "SELECT max(p.titolo_report), p.Data, count(*), sum(CASE WHEN p.Contanti <> 0 THEN "
                "round(p.Importo * 100) ELSE 0 END) / 100.0, sum(CASE WHEN p.Contanti <> 0 THEN 0 "
                "ELSE round(p.Importo * 100) END) / 100.0, sum(round(p.Importo * 100)) / 100.0 FROM "
                "pagamenti2 p GROUP BY p.Data ORDER BY p.Data"));
        bool first = true;
        qint64 payments = 0;
        platform::Money cash, other, all;
        while (q.next()) {
            if (first)
                page.heading(QStringLiteral(" Tutti i pagamenti "), q.value(0).toString());
            first = false;
            const auto money = [&q](int i) {
                return platform::Money::fromDatabase(q.value(i)).value_or(platform::Money());
            };
            payments += q.value(2).toLongLong();
            cash += money(3);
            other += money(4);
            all += money(5);
            page.line({dayFirst(q.value(1).toString()), q.value(2).toString(), money(3).toString(),
                       money(4).toString(), money(5).toString()});
        }
        page.totals({QStringLiteral("Totale"), QString::number(payments), cash.toString(), other.toString(),
                     all.toString()});
        pages = page.pages();
    }
    state.counters["rows"] = workRows();
    state.counters["pages"] = pages;
}

void BM_CashSheetByDay_Season(benchmark::State& state) {
    cashSheet(state, season(), "fogliocassasintetico2.rpt");
}
BENCHMARK(BM_CashSheetByDay_Season)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CashSheetByDay_Season_PlainPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CashSheetFull_BusiestMonth(benchmark::State& state) {
    cashSheet(state, busiestMonth(), "fogliocassa.rpt");
}
BENCHMARK(BM_CashSheetFull_BusiestMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

// Same work as the full sheet: every row read and drawn straight, in date, surname and name order,
// its amount under cash or the other means, a header on every page, the totals added in cents.
void plainFullSheet(benchmark::State& state, const Period& p) {
    fill(p);
    const QString subtitle =
        platform::scalar(reportsDb(), QStringLiteral("SELECT titolo_report FROM pagamenti2 "
                                                     "LIMIT 1"))
            .toString();
    int pages = 0;
    for (auto _ : state) {
        PlainPage page(outputs().filePath(QStringLiteral("plain-mese.pdf")), true,
                       {QStringLiteral("Data"), QStringLiteral("Cognome"), QStringLiteral("Nome"),
                        QStringLiteral("Abbonamento"), QStringLiteral("Rata"), QStringLiteral("Contanti"),
                        QStringLiteral("Altri mezzi"), QStringLiteral("Importo")},
                       {0, 24, 68, 104, 160, 176, 206, 236});
        page.heading(QStringLiteral(" Tutti i pagamenti "), subtitle);
        QSqlQuery q = platform::execForwardOnly(
            reportsDb(),
            QStringLiteral("SELECT Data, Cognome, Nome, coalesce(nullif(trim(tipo_abbonamento), ''), "
                           "'Non indicato'), rata, Contanti, Importo FROM pagamenti2 ORDER BY "
                           "Data, Cognome COLLATE NOCASE, Nome COLLATE NOCASE"));
        int rows = 0;
        platform::Money cash, other, all;
        while (q.next()) {
            const bool contanti = q.value(5).toInt() != 0;
            const platform::Money m = platform::Money::fromDatabase(q.value(6)).value_or(platform::Money());
            (contanti ? cash : other) += m;
            all += m;
            ++rows;
            page.line({dayFirst(q.value(0).toString()), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toString(), q.value(4).toString(), contanti ? m.toString() : QString(),
                       contanti ? QString() : m.toString(), m.toString()});
        }
        page.totals({QStringLiteral("Totale: %1 pagamenti").arg(rows),
                     {},
                     {},
                     {},
                     {},
                     cash.toString(),
                     other.toString(),
                     all.toString()});
        pages = page.pages();
    }
    state.counters["rows"] = workRows();
    state.counters["pages"] = pages;
}
// Same work drawn straight: the month's rows read, sorted and drawn, totals.
void BM_CashSheetFull_BusiestMonth_PlainPdf(benchmark::State& state) {
    plainFullSheet(state, busiestMonth());
}
BENCHMARK(BM_CashSheetFull_BusiestMonth_PlainPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The full sheet over the whole season (about 103,000 rows), once after the fill.
void BM_CashSheetFull_Season(benchmark::State& state) {
    cashSheet(state, season(), "fogliocassa.rpt");
}
BENCHMARK(BM_CashSheetFull_Season)->Unit(benchmark::kMillisecond)->Iterations(1);

// Same work drawn straight: the season's rows read, sorted and drawn, totals, once after the fill.
void BM_CashSheetFull_Season_PlainPdf(benchmark::State& state) {
    plainFullSheet(state, season());
}
BENCHMARK(BM_CashSheetFull_Season_PlainPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnPayments(argc, argv, dataFolder);
}
