// The planning engine on a full week: 10 resource groups, 20 activities and 200 shifts. One run loads
// the tables (groups, activities, shifts and the shift rows the boards read) and then, for each
// group, fills its resource board and runs the overlap, resource and place checks of a change of
// each of its shifts. Beside it, the same SELECTs run plainly with QSqlQuery, reading every column.
#include "activities/CaricaPianificazione.h"
#include "activities/ModAttivita.h"
#include "common/Schema.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kGroups = 10;
constexpr int kActivities = 20;
constexpr int kShiftsPerActivity = 10; // 200 in all

QSqlDatabase db() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

QString hhmm(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Two activities per group, each group with 4 resources (8 columns a day) and 60 places; the shifts
// of an activity run an hour each, spread over the week and the day so that a few overlap.
void generatePlanning() {
    const QSqlDatabase d = db();
    platform::Transaction work(d);
    for (int g = 1; g <= kGroups; ++g)
        platform::exec(d,
                       QStringLiteral("INSERT INTO GruppiRisorse (NumeroGruppo, NomeGruppo, NumeroRisorse, "
                                      "NumeroPosti) VALUES (?, ?, 4, 60)"),
                       {g, QStringLiteral("Gruppo %1").arg(g)});
    QSqlQuery shift(d);
    shift.prepare(
        QStringLiteral("INSERT INTO Turni (\"NumeroAttività\", NumeroTurno, NomeTurno, CodiceTurno, "
                       "Giorno, InizioTurno, FineTurno, Posti, Iscritti, NumeroRisorse, "
                       "NumeroGruppoRisorse) VALUES (?, ?, ?, '', ?, ?, ?, ?, 0, ?, ?)"));
    for (int a = 1; a <= kActivities; ++a) {
        const int group = (a - 1) / 2 + 1;
        platform::exec(d,
                       QStringLiteral("INSERT INTO \"Attività\" (\"NumeroAttività\", \"NomeAttività\", "
                                      "\"CodiceAttività\", Colore, GruppoRisorse, NomeGruppoRisorse) "
                                      "VALUES (?, ?, '', ?, ?, ?)"),
                       {a, QStringLiteral("Attività %1").arg(a), (a - 1) % 16 + 1, group,
                        QStringLiteral("Gruppo %1").arg(group)});
        for (int t = 1; t <= kShiftsPerActivity; ++t) {
            const int start = 8 * 60 + ((t * 95 + a * 35) % (13 * 60)) / 5 * 5;
            for (const QVariant& v : QVariantList{a, t, QStringLiteral("Turno %1").arg(t), (t + a) % 7,
                                                  hhmm(start), hhmm(start + 60), 10 + t, 1 + t % 2, group})
                shift.addBindValue(v);
            shift.exec();
        }
    }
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
        for (const QString& sql : statements) {
            QSqlQuery q(db());
            q.setForwardOnly(true);
            q.prepare(sql);
            q.exec();
            const int columns = q.record().count();
            while (q.next())
                for (int c = 0; c < columns; ++c)
                    values += q.value(c).isValid();
        }
    }
    benchmark::DoNotOptimize(values);
}
BENCHMARK(BM_PlanningEngine_PlainQueries)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    platform::openDatabase(QLatin1String(common::kMainConnection),
                           dir.filePath(QStringLiteral("RidevoRereruza.mdb")), common::mainMigrations());
    generatePlanning();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::closeDatabase(QLatin1String(common::kMainConnection));
    return 0;
}
