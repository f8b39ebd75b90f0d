// Rendering cost of the report engine: 10,000 rows printed through a template to a PDF file,
// next to the same 10,000 lines drawn straight onto a QPdfWriter with one drawText each.
#include "platform/ReportControl.h"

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

constexpr int kRows = 10000;

struct Data {
    QTemporaryDir dir;
    QString dataFile;
    QString templateFile;
    QStringList lines; // the rows as text, for the straight drawing

    Data() {
        dataFile = dir.filePath("ReportsRidevoRereruza.mdb");
        templateFile = dir.filePath("pagamenti.rpt");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench");
            db.setDatabaseName(dataFile);
            db.open();
            QSqlQuery q(db);
            q.exec("CREATE TABLE pagamenti2 (Data TEXT, Cognome TEXT, Nome TEXT, tipo_abbonamento TEXT, "
                   "rata INTEGER, Importo REAL)");
            db.transaction();
            q.prepare("INSERT INTO pagamenti2 VALUES (?, ?, ?, ?, ?, ?)");
            const QStringList types = {"Annuale", "Mensile", "Trimestrale", "Ingresso"};
            for (int i = 0; i < kRows; ++i) {
                const QString date = QDate(2024, 1, 1).addDays(i % 366).toString(Qt::ISODate);
                const QString surname = QString("Cognome%1").arg(i, 5, 10, QChar('0'));
                const QString name = QString("Nome%1").arg(i % 97);
                const QString type = types[i % types.size()];
                const double amount = 10 + (i % 500) * 1.37;
                q.addBindValue(date);
                q.addBindValue(surname);
                q.addBindValue(name);
                q.addBindValue(type);
                q.addBindValue(i % 12 + 1);
                q.addBindValue(amount);
                q.exec();
                lines << QString("%1  %2  %3  %4  %5  %6")
                             .arg(QDate::fromString(date, Qt::ISODate).toString("dd/MM/yyyy"), surname, name,
                                  type)
                             .arg(i % 12 + 1)
                             .arg(amount, 0, 'f', 2);
            }
            db.commit();
        }
        QSqlDatabase::removeDatabase("bench");
        QFile t(templateFile);
        t.open(QIODevice::WriteOnly);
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

Data& data() {
    static Data d;
    return d;
}

void BM_ReportToPdf(benchmark::State& state) {
    Data& d = data();
    platform::ReportControl report;
    report.setDataFile(0, d.dataFile);
    report.setReportFile(d.templateFile);
    report.setFormula(0, "Titolo = \"Pagamenti del periodo\"");
    report.setPdfOutput(d.dir.filePath("report.pdf"));
    for (auto _ : state)
        report.setAction(1);
    state.counters["pages"] = report.lastPageCount();
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The floor: the same lines, one drawText each, same font size, line height and page.
void BM_PlainLinesToPdf(benchmark::State& state) {
    Data& d = data();
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(d.dir.filePath("plain.pdf"));
        writer.setResolution(600);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        QFont font;
        font.setPointSizeF(9);
        painter.setFont(font);
        const double k = writer.logicalDpiY() / 25.4;
        const double top = 12 * k, bottom = 285 * k, step = 4.6 * k;
        double y = top;
        pages = 1;
        for (const QString& line : d.lines) {
            if (y + step > bottom) {
                writer.newPage();
                ++pages;
                y = top;
            }
            painter.drawText(QPointF(12 * k, y + step * 0.75), line);
            y += step;
        }
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_PlainLinesToPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
