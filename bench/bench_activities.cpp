// The planning engine on a full week: 10 resource groups, 20 activities and 200 shifts. One run loads
// the tables (groups, activities, shifts and the shift rows the boards read) and then, for each
// group, fills its resource board and runs the overlap, resource and place checks of a change of
// each of its shifts. Beside it, the same SELECTs run plainly with QSqlQuery, reading every column.
#include "activities/CaricaPianificazione.h"
#include "activities/ModAttivita.h"
#include "common/Schema.h"
#include "platform/Database.h"
#include "support/BenchDesk.h"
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

void generatePlanning() {
    platform::Transaction work(db());
    bench::generatePlanning(db());
    work.commit();
}

void BM_PlanningEngine(benchmark::State& state) {
    using namespace activities;
    Pianificazione p;
    qint64 passed = 0;
    for (auto _ : state) {
        InizializzaDatiAttività(p);
        const EsitoCaricamento loaded = caricaPianificazione(p, db(), false);
        const std::vector<RigaTurno> rows = leggiRigheTurni(db(), false);
        for (size_t pos = 0; pos < static_cast<size_t>(loaded.nomiGruppi.size()); ++pos) {
            const int group = p.NumeriGruppiRisorse[pos];
            const int columns = p.ColonneGruppiRisorse[pos];
            Tabellone board;
            passed += CaricaOccupazioneTabelloneRisorse(p, board, group, columns, rows);
            for (const RigaTurno& row : rows) {
                if (row.NumeroGruppoRisorse != group)
                    continue;
                const Turno& t = p.turno(row.NumeroAttività, row.NumeroTurno);
                passed += VerificaSovrapposizioneTurno(p, row.NumeroAttività, row.NumeroTurno, t.Giorno,
                                                       t.Inizio, t.Fine);
                passed += VerificaRisorseDisponibili(board, row.NumeroAttività, t.Giorno, t.Inizio, t.Fine,
                                                     t.NumeroRisorse);
                passed += VerificaPostiGruppo(p, board, row.NumeroAttività, t.Giorno, t.Inizio, t.Fine,
                                              columns, t.Posti);
            }
        }
    }
    benchmark::DoNotOptimize(passed);
}
BENCHMARK(BM_PlanningEngine)->Unit(benchmark::kMicrosecond);

// The engine's SELECTs, prepared and read forward as the engine reads them, every column of every row.
void BM_PlanningEngine_PlainQueries(benchmark::State& state) {
    const QString statements[] = {
        QStringLiteral("SELECT * FROM GruppiRisorse"),
        activities::queryTurni(false),
        QStringLiteral("SELECT * FROM \"Attività\" ORDER BY \"NomeAttività\" COLLATE NOCASE"),
        activities::queryTurni(false),
    };
    qint64 values = 0;
    for (auto _ : state) {
        for (const QString& sql : statements)
            values += bench::readWhole(db(), sql);
    }
    benchmark::DoNotOptimize(values);
}
BENCHMARK(BM_PlanningEngine_PlainQueries)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnPlanning(argc, argv, [] { generatePlanning(); });
}
