// The enrolment reports' work table on a busy club: 3,000 members, 5,000 enrolment rows, 20
// activities and 200 shifts. One run is EstraiIscrizioniTurni as the board calls it before every
// enrolment report and recount: the main database attached to the reports connection, the work
// table's columns read, the table emptied and refilled by the one INSERT … SELECT in a transaction.
// Beside it, the same INSERT … SELECT alone, prepared the same way on a connection already attached,
// with the table emptied outside the timing.
#include "activities/IscrizioniTurni.h"
#include "common/Schema.h"
#include "platform/Database.h"
#include "support/BenchPlanning.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QSqlDatabase db() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}
QSqlDatabase reports() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

// The reports database beside the main one, for the life of the run.
struct ReportsFile {
    QTemporaryDir dir;
    void open() {
        platform::openDatabase(QLatin1String(common::kReportsConnection),
                               dir.filePath(QStringLiteral("ReportsRidevoRereruza.mdb")),
                               common::reportsMigrations(), platform::Spill::WorkTables);
    }
    ~ReportsFile() { platform::closeDatabase(QLatin1String(common::kReportsConnection)); }
};
ReportsFile& reportsFile() {
    static ReportsFile file;
    return file;
}

void generate() {
    bench::generatePlanningWithEnrolments(db());
    reportsFile().open();
}

qint64 workRows() {
    return platform::scalar(reports(), QStringLiteral("SELECT count(*) FROM IscrizioniTurni")).toLongLong();
}

void BM_EstraiIscrizioniTurni(benchmark::State& state) {
    for (auto _ : state)
        activities::EstraiIscrizioniTurni(reports(), db(), false);
    state.counters["rows"] = static_cast<double>(workRows());
}
BENCHMARK(BM_EstraiIscrizioniTurni)->Unit(benchmark::kMillisecond);

// Same work: the same INSERT … SELECT alone, on a connection already attached.
void BM_EstraiIscrizioniTurni_InsertSelectAlone(benchmark::State& state) {
    const QSqlDatabase r = reports();
    platform::exec(r, QStringLiteral("ATTACH DATABASE ? AS ") + QLatin1String(activities::kAliasPrincipale),
                   {db().databaseName()});
    const activities::Istruzione fill = activities::riempimentoIscrizioniTurni(r, false);
    for (auto _ : state) {
        state.PauseTiming();
        platform::exec(r, QStringLiteral("DELETE FROM IscrizioniTurni"));
        state.ResumeTiming();
        QSqlQuery q(r);
        q.prepare(fill.sql);
        for (const QVariant& v : fill.valori)
            q.addBindValue(v);
        q.exec();
    }
    state.counters["rows"] = static_cast<double>(workRows());
    platform::exec(r, QStringLiteral("DETACH DATABASE ") + QLatin1String(activities::kAliasPrincipale));
}
BENCHMARK(BM_EstraiIscrizioniTurni_InsertSelectAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnPlanning(argc, argv, [] { generate(); });
}
