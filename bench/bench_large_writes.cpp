// The register's large writes on ten years of a busy club (5,000 members, 600,000 payments: one a
// month each; 3,650,000 passages: 1,000 a day, each member's spread over the whole history): half
// and a tenth of the members removed as inactive, the whole passage history and its oldest year
// deleted, a subscription type written into its 5,000 members' subscriptions, and the migrations of
// an old register holding the same ten years (made at the first schema version); and, where that
// write is larger, a type written into 100,000 members' subscriptions (the payment benchmarks'
// members, with 150,000 subscriptions, in a file of their own). Each run writes a
// fresh copy of the register, opened as the program opens it; beside it, the same functions (for
// the migrations, the same statements in one transaction) on a plain connection to the copy, at the
// engine's defaults but for the program's sync setting. Besides its time, each run gives the
// process's resident memory in MiB: `before` (as the write begins), `peak` (the most resident
// during the write, less before) and `after` (as the write returns, less before). The heap is given
// back to the system before each run, so a run starts as a desk does, not from blocks an earlier
// run freed.
//
// Self-contained (the desk's support aside), so that the same source measures earlier trees too.
#include "common/Schema.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/SystemInfo.h"
#include "queries/SociInattivi.h"
#include "readers/StoricoTransiti.h"
#include "subscriptions/TipiAbbonamento.h"
#include "support/BenchDesk.h"
#include "support/BenchPayments.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

constexpr int kMembers = 5000;
constexpr int kPayments = 600000;  // 120 months of every member
constexpr int kPassages = 3650000; // 3,650 days of 1,000
const char* const kFirstDay = "2014-03-16";
const char* const kMarker = "ten-years-v1";
const QString kRegister = QStringLiteral("RidevoRereruza.mdb");
const QString kOldRegister = QStringLiteral("RidevoRereruza-versione1.mdb");
const char* const kMembersMarker = "stress-members-v1";
const QString kMembersRegister = QStringLiteral("RidevoRereruza-100000soci.mdb");
const QString kPlain = QStringLiteral("plain");

QString dataFolder; // the ten years, as generated
QString workFolder; // the copy each run writes

const char* const kSurnames = "json_extract('[\"Rossi\",\"Russo\",\"Ferrari\",\"Esposito\",\"Bianchi\","
                              "\"Romano\",\"Colombo\",\"Ricci\",\"Marino\",\"Greco\",\"Bruno\",\"Gallo\","
                              "\"Conti\",\"De Luca\",\"Costa\",\"Giordano\",\"Mancini\",\"Rizzo\","
                              "\"Lombardi\",\"Moretti\"]', '$[' || (%1 % 20) || ']')";

QString surname(const char* member) {
    return QString::fromLatin1(kSurnames).arg(QLatin1String(member));
}

void run(const QSqlDatabase& d, const QString& sql, const QVariantList& params = {}) {
    platform::exec(d, sql, params);
}

// The ten years at the first schema version: members with their badges and subscriptions, their
// payments in time order, the passages of each day by members spread over the register.
void fillTenYears(const QSqlDatabase& d) {
    run(d,
        QStringLiteral("WITH RECURSIVE n(m) AS (SELECT 1 UNION ALL SELECT m + 1 FROM n WHERE m < ?) "
                       "INSERT INTO Anagrafica (Codice, CodiceVisivo, Cognome, Nome, DataNascita, "
                       "NumeroBadge, DataInizioIscrizione, DataFineIscrizione, Citta, Is_personale, "
                       "Abilitato) SELECT m, m, %1, 'Nome' || m, date('1960-01-01', '+' || (m * 7) || "
                       "' days'), printf('%04d', m), date(?, '+' || (m % 3650) || ' days'), "
                       "date(?, '+' || (m % 3650 + 364) || ' days'), 'Roma', m % 500 = 0, 1 FROM n")
            .arg(surname("m")),
        {kMembers, QString::fromLatin1(kFirstDay), QString::fromLatin1(kFirstDay)});
    run(d, QStringLiteral("INSERT INTO catalogo_badge (Num_Badge) SELECT NumeroBadge FROM Anagrafica"));
    run(d, QStringLiteral("UPDATE numero_codice SET Codice = ?"), {kMembers});
    // "Sala" for every member, "Corsi" for the even ones.
    run(d,
        QStringLiteral("INSERT INTO AbbonamentiClienti (CodiceCliente, codiceabbonamento, NomeAbbonamento, "
                       "DataInizioAbbonamento, DataFineAbbonamento, QuotaMensile, QuotaTrimestrale, "
                       "QuotaAnnuale, giornaliero) SELECT Codice, 1, 'Sala', '2024-03-01', '2024-03-31', "
                       "45, 120, 400, 8 FROM Anagrafica"));
    run(d,
        QStringLiteral("INSERT INTO AbbonamentiClienti (CodiceCliente, codiceabbonamento, NomeAbbonamento, "
                       "DataInizioAbbonamento, DataFineAbbonamento, QuotaMensile, QuotaTrimestrale, "
                       "QuotaAnnuale, giornaliero) SELECT Codice, 2, 'Corsi', '2024-03-01', '2024-03-31', "
                       "45, 120, 400, 8 FROM Anagrafica WHERE Codice % 2 = 0"));
    run(d,
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1), "
            "p(i, m, d) AS (SELECT i, i % ? + 1, date(?, '+' || (i / ?) || ' months', '+' || (i % 28) || "
            "' days') FROM n) "
            "INSERT INTO Pagamenti_1 (Codice, codicecliente, Cognome, Nome, Indirizzo, \"Città\", "
            "NumeroBadge, Data, Importo, ImportoNormale, tipo_rata, rata, tipo_abbonamento, "
            "CodiceAbbonamento, inizioperiodo, fineperiodo, Contanti, Bancomat, numeroricevuta, "
            "stamparicevuta, ricevutastampata, Ricevutaannullata) "
            "SELECT m, m, %1, 'Nome' || m, 'Via Roma 1', 'Roma', printf('%04d', m), d, 45, 45, 'mensile', "
            "strftime('%m', d), 'Sala', 1, d, date(d, '+1 month', '-1 day'), i % 4 <> 0, i % 4 = 0, "
            "(i + 1) || '/' || strftime('%Y', d), 1, 1, i % 33 = 0 FROM p")
            .arg(surname("m")),
        {kPayments, kMembers, QString::fromLatin1(kFirstDay), kMembers});
    run(d,
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1), "
            "t(i, m) AS (SELECT i, i * 7919 % ? + 1 FROM n) "
            "INSERT INTO Transiti (Data, Ora, Cognome, Nome, Codice, NumeroBadge, PosizioneLettore, nota) "
            "SELECT date(?, '+' || (i / 1000) || ' days'), printf('%02d:%02d', 7 + i % 1000 * 14 / 1000, "
            "i % 60), %1, 'Nome' || m, m, printf('%04d', m), '1', ' ' FROM t")
            .arg(surname("m")),
        {kPassages, kMembers, QString::fromLatin1(kFirstDay)});
}

// A fresh file filled in one unit with the journal off, brought to `migrations` first.
void generate(const QString& file, const std::vector<platform::Migration>& migrations,
              const std::function<void(const QSqlDatabase&)>& fill) {
    {
        const QSqlDatabase d = platform::openDatabase(QStringLiteral("generate"), file, migrations);
        run(d, QStringLiteral("PRAGMA journal_mode = OFF"));
        run(d, QStringLiteral("PRAGMA synchronous = OFF"));
        platform::Transaction work(d);
        fill(d);
        work.commit();
        run(d, QStringLiteral("ANALYZE"));
    }
    platform::closeDatabase(QStringLiteral("generate"));
}

// Generated once into RIDEVO_BENCH_DATA (by default the build's bench-data): the old register at
// the first schema version, and the register, that one brought to the last version with the
// subscription types added; and the 100,000 members.
void generateOnce() {
    QDir().mkpath(dataFolder);
    const QString membersMarker = QDir(dataFolder).filePath(QString::fromLatin1(kMembersMarker));
    if (!QFile::exists(membersMarker)) {
        const QString file = QDir(dataFolder).filePath(kMembersRegister);
        QFile::remove(file);
        generate(file, common::mainMigrations(), bench::fillPaymentMembers);
        QFile(membersMarker).open(QIODevice::WriteOnly);
    }
    const QString marker = QDir(dataFolder).filePath(QString::fromLatin1(kMarker));
    if (QFile::exists(marker))
        return;
    QElapsedTimer clock;
    clock.start();
    const QString old = QDir(dataFolder).filePath(kOldRegister);
    const QString current = QDir(dataFolder).filePath(kRegister);
    QFile::remove(old);
    QFile::remove(current);
    generate(old, {common::mainMigrations().front()}, fillTenYears);
    if (!QFile::copy(old, current))
        qFatal("the register cannot be copied");
    generate(current, common::mainMigrations(), [](const QSqlDatabase& d) {
        run(d, QStringLiteral("INSERT INTO Abbonamenti (codiceabbonamento, NomeAbbonamento, QuotaMensile, "
                              "QuotaTrimestrale, QuotaAnnuale, giornaliero) VALUES "
                              "(1, 'Sala', 45, 120, 400, 8), (2, 'Corsi', 45, 120, 400, 8)"));
    });
    QFile(marker).open(QIODevice::WriteOnly);
    std::fprintf(stderr, "ten years generated in %.1f s\n", clock.elapsed() / 1000.0);
}

// The process's resident memory and its peak since the peak was last reset, in KiB.
struct Resident {
    qint64 now = 0;
    qint64 peak = 0;
};

Resident resident() {
    Resident r;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("/proc/self/status cannot be read");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            r.now = line.mid(6).trimmed().split(' ').front().toLongLong();
        else if (line.startsWith("VmHWM:"))
            r.peak = line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return r;
}

void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        qFatal("the peak of resident memory cannot be reset");
}

QString workCopy(const QString& name) {
    const QString file = QDir(workFolder).filePath(kRegister);
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
    if (!QFile::copy(QDir(dataFolder).filePath(name), file))
        qFatal("the register cannot be copied");
    return file;
}

QSqlDatabase mainDb() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

QSqlDatabase reportsDb() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

// The copy opened as the program opens the register, or on a plain connection (the engine's
// defaults, the program's sync setting).
QSqlDatabase openCopy(const QString& file, bool plain) {
    if (!plain)
        return platform::openDatabase(QLatin1String(common::kMainConnection), file, common::mainMigrations());
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kPlain);
    d.setDatabaseName(file);
    if (!d.open())
        qFatal("the copy cannot be opened");
    run(d, QStringLiteral("PRAGMA synchronous = EXTRA"));
    return d;
}

void closeCopies() {
    platform::closeDatabase(QLatin1String(common::kMainConnection));
    if (QSqlDatabase::contains(kPlain)) {
        QSqlDatabase::database(kPlain, false).close();
        QSqlDatabase::removeDatabase(kPlain);
    }
}

// One run: the copy made and prepared with the clock stopped, then the write timed and its memory
// read. `write` gets the copy's path and returns the rows it wrote.
void measure(benchmark::State& state, const QString& source,
             const std::function<void(const QString&)>& prepare,
             const std::function<qint64(const QString&)>& write) {
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = workCopy(source);
        prepare(file);
        malloc_trim(0);
        const Resident before = resident();
        resetPeak();
        state.ResumeTiming();
        rows = write(file);
        state.PauseTiming();
        const Resident after = resident();
        state.counters["before_MiB"] = double(before.now) / 1024;
        state.counters["peak_MiB"] = double(after.peak - before.now) / 1024;
        state.counters["after_MiB"] = double(after.now - before.now) / 1024;
        closeCopies();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

// The write run on the copy of the register (or of `source`), opened before the clock starts.
void onRegister(benchmark::State& state, bool plain, const std::function<void(const QSqlDatabase&)>& prepare,
                const std::function<qint64(const QSqlDatabase&)>& write, const QString& source = kRegister) {
    measure(
        state, source, [&](const QString& file) { prepare(openCopy(file, plain)); },
        [&](const QString&) { return write(plain ? QSqlDatabase::database(kPlain) : mainDb()); });
}

// The members whose visible number is a multiple of `every`, confirmed as inactive.
void removeInactive(benchmark::State& state, int every, bool plain) {
    onRegister(
        state, plain,
        [every](const QSqlDatabase& d) {
            run(d,
                QString::fromUtf8(
                    "INSERT INTO sociinattivi (\"fineattività\", TotalePagamenti, Cognome, nome, "
                    "codice, \"confermainattività\") SELECT '2023-01-31', 0, Cognome, Nome, "
                    "CodiceVisivo, 1 FROM Anagrafica WHERE CodiceVisivo % ? = 0"),
                {every});
        },
        [](const QSqlDatabase& d) { return queries::rimuoviSociInattivi(d); });
}

void BM_RemoveInactive_Half(benchmark::State& state) {
    removeInactive(state, 2, false);
}
BENCHMARK(BM_RemoveInactive_Half)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RemoveInactive_Half_PlainConnection(benchmark::State& state) {
    removeInactive(state, 2, true);
}
BENCHMARK(BM_RemoveInactive_Half_PlainConnection)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RemoveInactive_Tenth(benchmark::State& state) {
    removeInactive(state, 10, false);
}
BENCHMARK(BM_RemoveInactive_Tenth)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RemoveInactive_Tenth_PlainConnection(benchmark::State& state) {
    removeInactive(state, 10, true);
}
BENCHMARK(BM_RemoveInactive_Tenth_PlainConnection)->Unit(benchmark::kMillisecond)->Iterations(1);

void deleteHistory(benchmark::State& state, const readers::Periodo& period, bool plain) {
    onRegister(
        state, plain, [](const QSqlDatabase&) {},
        [&period](const QSqlDatabase& d) { return readers::cancellaStoria(d, reportsDb(), period); });
}

const readers::Periodo kWholeHistory{true, {}, {}};
const readers::Periodo kOldestYear{false, QDate(2014, 3, 16), QDate(2015, 3, 15)};

void BM_DeleteHistory_Whole(benchmark::State& state) {
    deleteHistory(state, kWholeHistory, false);
}
BENCHMARK(BM_DeleteHistory_Whole)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DeleteHistory_Whole_PlainConnection(benchmark::State& state) {
    deleteHistory(state, kWholeHistory, true);
}
BENCHMARK(BM_DeleteHistory_Whole_PlainConnection)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DeleteHistory_OldestYear(benchmark::State& state) {
    deleteHistory(state, kOldestYear, false);
}
BENCHMARK(BM_DeleteHistory_OldestYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DeleteHistory_OldestYear_PlainConnection(benchmark::State& state) {
    deleteHistory(state, kOldestYear, true);
}
BENCHMARK(BM_DeleteHistory_OldestYear_PlainConnection)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Sala" with a new monthly fee, written into every member's subscription of it.
void rewriteType(benchmark::State& state, bool plain, const QString& source = kRegister) {
    onRegister(
        state, plain,
        [](const QSqlDatabase& d) {
            run(d, QStringLiteral("UPDATE Abbonamenti SET QuotaMensile = 50 WHERE codiceabbonamento = 1"));
        },
        [](const QSqlDatabase& d) { return subscriptions::aggiornaAbbonamentiSoci(d, 1); }, source);
}

void BM_RewriteSubscriptionType(benchmark::State& state) {
    rewriteType(state, false);
}
BENCHMARK(BM_RewriteSubscriptionType)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RewriteSubscriptionType_PlainConnection(benchmark::State& state) {
    rewriteType(state, true);
}
BENCHMARK(BM_RewriteSubscriptionType_PlainConnection)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RewriteSubscriptionType_100000Members(benchmark::State& state) {
    rewriteType(state, false, kMembersRegister);
}
BENCHMARK(BM_RewriteSubscriptionType_100000Members)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RewriteSubscriptionType_100000Members_PlainConnection(benchmark::State& state) {
    rewriteType(state, true, kMembersRegister);
}
BENCHMARK(BM_RewriteSubscriptionType_100000Members_PlainConnection)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The old register opened as the program opens it: every later migration in one unit.
void BM_MigrateOldRegister(benchmark::State& state) {
    measure(
        state, kOldRegister, [](const QString&) {},
        [](const QString& file) { return qint64(platform::schemaVersion(openCopy(file, false))); });
}
BENCHMARK(BM_MigrateOldRegister)->Unit(benchmark::kMillisecond)->Iterations(1);

// Same work: the same statements in one transaction on a plain connection, the version written last.
void BM_MigrateOldRegister_PlainConnection(benchmark::State& state) {
    measure(
        state, kOldRegister, [](const QString&) {},
        [](const QString& file) {
            const QSqlDatabase d = openCopy(file, true);
            run(d, QStringLiteral("BEGIN"));
            int version = 0;
            for (const platform::Migration& m : common::mainMigrations()) {
                if (m.version <= 1)
                    continue;
                for (const QString& statement : m.statements)
                    run(d, statement);
                version = m.version;
            }
            run(d, QStringLiteral("PRAGMA user_version = %1").arg(version));
            run(d, QStringLiteral("COMMIT"));
            return qint64(version);
        });
}
BENCHMARK(BM_MigrateOldRegister_PlainConnection)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    platform::keepFreedMemory(); // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString root = qEnvironmentVariable("RIDEVO_BENCH_DATA");
    const QDir base(root.isEmpty() ? QStringLiteral(BENCH_DATA_DIR) : root);
    dataFolder = base.filePath(QStringLiteral("ten-years"));
    workFolder = base.filePath(QStringLiteral("ten-years-copy"));
    generateOnce();
    QDir().mkpath(workFolder);

    QTemporaryDir programFolder;
    bench::BenchDialogs boxes;
    platform::setDialogs(&boxes);
    platform::FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    platform::setClock(&clock);
    bench::openDesk(dataFolder, programFolder.path());
    closeCopies(); // the desk's register is each run's copy

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closeCopies();
    bench::closeDesk();
    platform::setClock(nullptr);
    QFile::remove(QDir(workFolder).filePath(kRegister));
    return 0;
}
