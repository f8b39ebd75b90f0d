// The weekly board's load on a busy club: 3,000 members, 5,000 enrolment rows, 10 groups, 20
// activities and 200 shifts. One run empties and fills the planning tables, builds the two lists and
// points the board's data controls at the planning, reading them as the board does (the enrolment
// join with the register whole, the one-table controls to their first rows). Beside it, the same
// SELECTs prepared and run plainly: the loader's three read whole, the join read whole, the other
// controls' statements to their first row.
// The board window drawn: the window loaded on the first activity, shown and painted whole, beside
// the same SELECTs and a window of the same size whose grid gets the same cells (texts, colours,
// merged cells) set one by one, shown and painted.
#include "activities/CaricaPianificazione.h"
#include "activities/FrmAttivita.h"
#include "activities/RegoleTabellone.h"
#include "common/Schema.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/SystemInfo.h"
#include "support/BenchDesk.h"
#include "support/BenchPlanning.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QSqlDatabase db() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

void generate() {
    bench::generatePlanningWithEnrolments(db());
}

void BM_BoardLoad(benchmark::State& state) {
    using namespace activities;
    Pianificazione p;
    platform::DataControl controls[6];
    const DatiTabellone dati{&controls[0], &controls[1], &controls[2],
                             &controls[3], &controls[4], &controls[5]};
    qint64 listed = 0;
    for (auto _ : state) {
        const CaricamentoTabellone c = CaricaDaDB(p, db(), false, {});
        puntaDatiTabellone(dati, QLatin1String(common::kMainConnection),
                           QLatin1String(common::kReportsConnection), false);
        listed += c.attività.size() + dati.DataIscrizioniAttività->recordCount();
    }
    benchmark::DoNotOptimize(listed);
}
BENCHMARK(BM_BoardLoad)->Unit(benchmark::kMillisecond);

// The board's SELECTs run plainly: the loader's three and the join read whole, the other
// controls' statements to their first row.
qint64 boardQueries() {
    using namespace activities;
    const QString whole[] = {
        QStringLiteral("SELECT * FROM GruppiRisorse"),
        queryTurni(false),
        QString::fromUtf8("SELECT * FROM \"Attività\" ORDER BY \"NomeAttività\" COLLATE NOCASE"),
        queryIscrizioni(false),
    };
    const QString firstRow[] = {
        QStringLiteral("select * from GRUPPIRISORSE"),
        queryTurni(false),
        QString::fromUtf8("select * from \"IscrizioniAttività\""),
        QString::fromUtf8("select * from \"Attività\" order by \"NomeAttività\""),
    };
    qint64 values = 0;
    for (const QString& sql : whole)
        values += bench::readWhole(db(), sql);
    for (const QString& sql : firstRow) {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        q.prepare(sql);
        q.exec();
        if (q.next())
            values += q.value(0).isValid();
    }
    return values;
}

// Same work: the same SELECTs prepared and read plainly.
void BM_BoardLoad_PlainQueries(benchmark::State& state) {
    using namespace activities;
    qint64 values = 0;
    for (auto _ : state)
        values += boardQueries();
    benchmark::DoNotOptimize(values);
}
BENCHMARK(BM_BoardLoad_PlainQueries)->Unit(benchmark::kMillisecond);

const QString kBoard = QString::fromUtf8(activities::FrmAttivita::kName);

void BM_BoardWindowDrawn(benchmark::State& state) {
    for (auto _ : state) {
        QWidget* board = platform::Forms::load(kBoard);
        board->show();
        benchmark::DoNotOptimize(board->grab());
        platform::Forms::unload(kBoard);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_BoardWindowDrawn)->Unit(benchmark::kMillisecond);

// Same work: the same SELECTs, then a window of the board's size whose grid gets the board's cells
// (read once from the program's window, outside the timing) one by one, shown and painted.
void BM_BoardWindowDrawn_PlainCells(benchmark::State& state) {
    struct Cell {
        int row, column;
        QString text;
        QBrush background;
    };
    std::vector<Cell> cells;
    std::vector<std::array<int, 4>> spans;
    QSize size, gridSize;
    QPoint gridAt;
    int rows = 0, columns = 0;
    {
        QWidget* board = platform::Forms::load(kBoard);
        board->show();
        auto* grid = board->findChild<QTableWidget*>(QStringLiteral("FlGrTabellone"));
        size = board->size();
        gridSize = grid->size();
        gridAt = grid->mapTo(board, QPoint());
        rows = grid->rowCount();
        columns = grid->columnCount();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                if (const QTableWidgetItem* i = grid->item(r, c))
                    cells.push_back({r, c, i->text(), i->background()});
                if (grid->rowSpan(r, c) > 1 || grid->columnSpan(r, c) > 1)
                    spans.push_back({r, c, grid->rowSpan(r, c), grid->columnSpan(r, c)});
            }
        platform::Forms::unload(kBoard);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(boardQueries());
        QWidget window;
        window.resize(size);
        auto* grid = new QTableWidget(rows, columns, &window);
        grid->setGeometry(QRect(gridAt, gridSize));
        for (const Cell& c : cells) {
            auto* item = new QTableWidgetItem(c.text);
            item->setBackground(c.background);
            grid->setItem(c.row, c.column, item);
        }
        for (const auto& [r, c, h, w] : spans)
            grid->setSpan(r, c, h, w);
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_BoardWindowDrawn_PlainCells)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    platform::keepFreedMemory(); // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::BenchDialogs boxes;
    platform::setDialogs(&boxes);
    activities::registraTabellone();
    return bench::runOnPlanning(argc, argv, [] { generate(); });
}
