// The weekly board's load on a busy club: 3,000 members, 5,000 enrolment rows, 10 groups, 20
// activities and 200 shifts. One run empties and fills the planning tables, builds the two lists and
// points the board's data controls at the planning, reading them as the board does (the enrolment
// join with the register whole, the one-table controls to their first rows). Beside it, the same
// SELECTs prepared and run plainly: the loader's three read whole, the join read whole, the other
// controls' statements to their first row.
#include "activities/CaricaPianificazione.h"
#include "activities/RegoleTabellone.h"
#include "common/Schema.h"
#include "platform/Database.h"
#include "support/BenchPlanning.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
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

void BM_BoardLoad_PlainQueries(benchmark::State& state) {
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
    for (auto _ : state) {
        for (const QString& sql : whole) {
            QSqlQuery q(db());
            q.setForwardOnly(true);
            q.prepare(sql);
            q.exec();
            const int columns = q.record().count();
            while (q.next())
                for (int c = 0; c < columns; ++c)
                    values += q.value(c).isValid();
        }
        for (const QString& sql : firstRow) {
            QSqlQuery q(db());
            q.setForwardOnly(true);
            q.prepare(sql);
            q.exec();
            if (q.next())
                values += q.value(0).isValid();
        }
    }
    benchmark::DoNotOptimize(values);
}
BENCHMARK(BM_BoardLoad_PlainQueries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnPlanning(argc, argv, [] { generate(); });
}
