// The register's large writes on the registers of a busy club grown one, three and ten years, as a
// club's register grows, for two clubs: one that opens with 1,000 members while 4,000 more join
// over the ten years, each staying two to eleven years; and one whose 5,000 members are all there
// from the first day and come every year, so that its oldest year holds every member's passages.
// Every day the members still active come 1,000 times through the readers and pay about 164 times
// (600,000 payments and 3,653,000 passages in ten years), each day's rows written after the day
// before's, the indexes there from the first day and the file never compacted. Half, a tenth and
// five of the members removed as inactive, the whole passage history and its oldest year deleted, a
// subscription type written into its members' subscriptions, and the migrations of an old register
// grown the same way at the first schema version; and, where that write is larger, a type written
// into 100,000 members' subscriptions (the payment benchmarks' members, with 150,000 subscriptions,
// in a file of their own). Each benchmark takes the register's age in years and its club
// (`everyone`: 0 the growing one, 1 the one of every member). Each run writes a fresh copy of the
// register, opened as the program opens it; beside it, the same functions (for the migrations, the
// same statements in one transaction) on a plain connection to the copy, at the engine's defaults
// but for the program's sync setting. Besides its time, each run gives the process's resident
// memory in MiB: `before` (as the write begins), `peak` (the most resident during the write, less
// before) and `after` (as the write returns, less before), and the machine's load (the last
// minute's average) before and after it. The heap is given back to the system before each run, so a
// run starts as a desk does, not from blocks an earlier run freed.
//
// Self-contained (the desk's support aside), so that the same source measures earlier trees too:
// run one benchmark and age per process, the trees' processes in turn, pinned to the same cores.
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
#include <unistd.h>

namespace {

constexpr int kMembers = 5000;  // at ten years
constexpr int kFounders = 1000; // members from the first day, in the growing club
constexpr int kYears = 10;
constexpr int kPayments = 600000; // in ten years
constexpr int kPassagesADay = 1000;
constexpr int kAges[] = {1, 3, kYears};
const QDate kFirstDay(2014, 3, 16);
// The clubs: the growing one, and the one whose every member is there from the first day to the last.
enum Club { Growing = 0, Everyone = 1 };
const char* const kMarkers[] = {"grown-v1", "everyone-v1"};
const QString kRegister = QStringLiteral("RidevoRereruza.mdb");
const char* const kMembersMarker = "stress-members-v1";
const QString kMembersRegister = QStringLiteral("RidevoRereruza-100000soci.mdb");
const QString kPlain = QStringLiteral("plain");

QString dataFolder; // the registers, as generated
QString workFolder; // the copy each run writes

// The club's register of `years`, at the last schema version or at the first.
QString clubName(Club club) {
    return club == Everyone ? QStringLiteral("ognisocio-") : QString();
}
QString registerOf(int years, Club club) {
    return QStringLiteral("RidevoRereruza-%1%2anni.mdb").arg(clubName(club)).arg(years);
}
QString oldRegisterOf(int years, Club club) {
    return QStringLiteral("RidevoRereruza-versione1-%1%2anni.mdb").arg(clubName(club)).arg(years);
}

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

// The day of the club's history (0 its first) a member joins, and the one they no longer come from.
int historyDays() {
    return int(kFirstDay.daysTo(kFirstDay.addYears(kYears)));
}
int joinDay(Club club, int member) {
    if (club == Everyone || member <= kFounders)
        return 0;
    return (member - kFounders - 1) * historyDays() / (kMembers - kFounders);
}
int leaveDay(Club club, int member) {
    if (club == Everyone)
        return historyDays();
    return joinDay(club, member) + 365 * (2 + member * 7 % 9) + member * 13 % 365;
}

// The payments of the ten years made by the end of `day`.
qint64 paymentsBy(int day) {
    const qint64 days = kFirstDay.daysTo(kFirstDay.addYears(kYears));
    return qint64(kPayments) * day / days;
}

// The club's history grown day by day, from its first day to the end of its `years`-th year, into
// `d` at its schema; `yearDone` after each year's commit. Each day: the members joining, with their
// badges and subscriptions, then the day's payments and passages by the members still active.
void grow(const QSqlDatabase& d, Club club, const std::function<void(int)>& yearDone) {
    run(d, QStringLiteral("CREATE TEMP TABLE piano (m INTEGER PRIMARY KEY, j INTEGER, l INTEGER)"));
    run(d, QStringLiteral("CREATE TEMP TABLE attivi (pos INTEGER PRIMARY KEY, m INTEGER)"));
    {
        platform::PreparedStatement plan(d, QStringLiteral("INSERT INTO piano VALUES (?, ?, ?)"));
        for (int m = 1; m <= kMembers; ++m)
            plan.exec({m, joinDay(club, m), leaveDay(club, m)});
    }
    platform::PreparedStatement members(
        d, QStringLiteral("INSERT INTO Anagrafica (Codice, CodiceVisivo, Cognome, Nome, DataNascita, "
                          "NumeroBadge, DataInizioIscrizione, DataFineIscrizione, Citta, Is_personale, "
                          "Abilitato) SELECT m, m, %1, 'Nome' || m, date('1960-01-01', '+' || (m * 7) || "
                          "' days'), printf('%04d', m), date(?, '+' || j || ' days'), "
                          "date(?, '+' || (l - 1) || ' days'), 'Roma', m % 500 = 0, 1 FROM piano "
                          "WHERE j = ? ORDER BY m")
               .arg(surname("m")));
    platform::PreparedStatement badges(
        d, QStringLiteral("INSERT INTO catalogo_badge (Num_Badge) SELECT printf('%04d', m) FROM piano "
                          "WHERE j = ? ORDER BY m"));
    // "Sala" for every member, "Corsi" for the even ones.
    platform::PreparedStatement subscriptions(
        d,
        QStringLiteral("INSERT INTO AbbonamentiClienti (CodiceCliente, codiceabbonamento, NomeAbbonamento, "
                       "DataInizioAbbonamento, DataFineAbbonamento, QuotaMensile, QuotaTrimestrale, "
                       "QuotaAnnuale, giornaliero) SELECT m, t.c, t.n, '2024-03-01', '2024-03-31', 45, "
                       "120, 400, 8 FROM piano, (SELECT 1 AS c, 'Sala' AS n UNION ALL SELECT 2, "
                       "'Corsi') t WHERE j = ? AND (t.c = 1 OR m % 2 = 0) ORDER BY m, t.c"));
    platform::PreparedStatement active(
        d, QStringLiteral("INSERT INTO attivi (pos, m) SELECT row_number() OVER (ORDER BY m) - 1, m "
                          "FROM piano WHERE j <= ? AND l > ?"));
    // The day's values come once, as the row v: the date, the rows, the payments before, the day and
    // the active members.
    platform::PreparedStatement payments(
        d, QStringLiteral(
               "WITH RECURSIVE v(d, c, b, k, a) AS (SELECT ?, ?, ?, ?, ?), "
               "n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n, v WHERE i < v.c - 1) "
               "INSERT INTO Pagamenti_1 (Codice, codicecliente, Cognome, Nome, Indirizzo, \"Città\", "
               "NumeroBadge, Data, Importo, ImportoNormale, tipo_rata, rata, tipo_abbonamento, "
               "CodiceAbbonamento, inizioperiodo, fineperiodo, Contanti, Bancomat, numeroricevuta, "
               "stamparicevuta, ricevutastampata, Ricevutaannullata) "
               "SELECT s.m, s.m, %1, 'Nome' || s.m, 'Via Roma 1', 'Roma', printf('%04d', s.m), v.d, 45, 45, "
               "'mensile', strftime('%m', v.d), 'Sala', 1, v.d, date(v.d, '+1 month', '-1 day'), "
               "(v.b + i) % 4 <> 0, (v.b + i) % 4 = 0, (v.b + i + 1) || '/' || strftime('%Y', v.d), 1, 1, "
               "(v.b + i) % 33 = 0 FROM n, v JOIN attivi s ON s.pos = (i * 7919 + v.k * 31) % v.a ORDER BY i")
               .arg(surname("s.m")));
    platform::PreparedStatement passages(
        d, QStringLiteral(
               "WITH RECURSIVE v(d, c, k, a) AS (SELECT ?, ?, ?, ?), "
               "n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n, v WHERE i < v.c - 1) "
               "INSERT INTO Transiti (Data, Ora, Cognome, Nome, Codice, NumeroBadge, PosizioneLettore, nota) "
               "SELECT v.d, printf('%02d:%02d', 7 + i * 14 / v.c, i % 60), %1, 'Nome' || s.m, s.m, "
               "printf('%04d', s.m), '1', ' ' FROM n, v JOIN attivi s ON s.pos = (i * 7919 + v.k * 104729) % "
               "v.a "
               "ORDER BY i")
               .arg(surname("s.m")));
    int joined = 0;
    int activeCount = 0;
    for (int year = 1; year <= kYears; ++year) {
        platform::Transaction work(d);
        const int from = int(kFirstDay.daysTo(kFirstDay.addYears(year - 1)));
        const int to = int(kFirstDay.daysTo(kFirstDay.addYears(year)));
        for (int day = from; day < to; ++day) {
            const QString date = kFirstDay.addDays(day).toString(Qt::ISODate);
            bool changed = day == 0;
            while (joined < kMembers && joinDay(club, joined + 1) == day) {
                ++joined;
                changed = true;
            }
            for (int m = 1; m <= joined && !changed; ++m)
                changed = leaveDay(club, m) == day;
            if (changed) {
                members.exec({kFirstDay.toString(Qt::ISODate), kFirstDay.toString(Qt::ISODate), day});
                badges.exec({day});
                subscriptions.exec({day});
                run(d, QStringLiteral("DELETE FROM attivi"));
                active.exec({day, day});
                activeCount = platform::scalar(d, QStringLiteral("SELECT count(*) FROM attivi")).toInt();
            }
            const qint64 paid = paymentsBy(day);
            payments.exec({date, paymentsBy(day + 1) - paid, paid, day, activeCount});
            passages.exec({date, kPassagesADay, day, activeCount});
        }
        run(d, QStringLiteral("UPDATE numero_codice SET Codice = ?"), {joined});
        work.commit();
        yearDone(year);
    }
    run(d, QStringLiteral("DROP TABLE temp.attivi"));
    run(d, QStringLiteral("DROP TABLE temp.piano"));
}

// A fresh file filled in one unit with the journal off, brought to `migrations` first, and analysed.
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

// The club's register grown from a fresh file at the schema of `migrations` (the subscription types
// added first where it has them), a copy named `nameOf(years)` kept at each age. The program never
// analyses a register, and neither does this.
void growRegister(const std::vector<platform::Migration>& migrations, Club club,
                  const std::function<QString(int, Club)>& nameOf, bool types) {
    const QString growing = QDir(dataFolder).filePath(QStringLiteral("crescita.mdb"));
    QFile::remove(growing);
    {
        const QSqlDatabase d = platform::openDatabase(QStringLiteral("generate"), growing, migrations);
        run(d, QStringLiteral("PRAGMA journal_mode = OFF"));
        run(d, QStringLiteral("PRAGMA synchronous = OFF"));
        run(d, QStringLiteral("PRAGMA cache_size = -262144")); // the generator's speed: the file is the same
        if (types)
            run(d,
                QStringLiteral("INSERT INTO Abbonamenti (codiceabbonamento, NomeAbbonamento, QuotaMensile, "
                               "QuotaTrimestrale, QuotaAnnuale, giornaliero) VALUES "
                               "(1, 'Sala', 45, 120, 400, 8), (2, 'Corsi', 45, 120, 400, 8)"));
        grow(d, club, [&](int year) {
            if (std::find(std::begin(kAges), std::end(kAges), year) == std::end(kAges))
                return;
            const QString copy = QDir(dataFolder).filePath(nameOf(year, club));
            QFile::remove(copy);
            if (!QFile::copy(growing, copy))
                qFatal("the register cannot be copied");
        });
    }
    platform::closeDatabase(QStringLiteral("generate"));
    QFile::remove(growing);
}

// Generated once into RIDEVO_BENCH_DATA (by default the build's bench-data): each club's registers
// of each age, at the last schema version with the subscription types and at the first; and the
// 100,000 members.
void generateOnce() {
    QDir().mkpath(dataFolder);
    const QString membersMarker = QDir(dataFolder).filePath(QString::fromLatin1(kMembersMarker));
    if (!QFile::exists(membersMarker)) {
        const QString file = QDir(dataFolder).filePath(kMembersRegister);
        QFile::remove(file);
        generate(file, common::mainMigrations(), bench::fillPaymentMembers);
        QFile(membersMarker).open(QIODevice::WriteOnly);
    }
    for (const Club club : {Growing, Everyone}) {
        const QString marker = QDir(dataFolder).filePath(QString::fromLatin1(kMarkers[club]));
        if (QFile::exists(marker))
            continue;
        QElapsedTimer clock;
        clock.start();
        growRegister(common::mainMigrations(), club, registerOf, true);
        growRegister({common::mainMigrations().front()}, club, oldRegisterOf, false);
        QFile(marker).open(QIODevice::WriteOnly);
        std::fprintf(stderr, "registers grown in %.1f s\n", clock.elapsed() / 1000.0);
    }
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

// A fresh copy of the register, on the disk before the clock starts, so that no run's write meets
// the system still writing its copy.
QString workCopy(const QString& name) {
    const QString file = QDir(workFolder).filePath(kRegister);
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
    if (!QFile::copy(QDir(dataFolder).filePath(name), file))
        qFatal("the register cannot be copied");
    QFile copy(file);
    if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
        qFatal("the copy cannot be written to the disk");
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

// The machine's load: the average number of runnable processes over the last minute.
double loadAverage() {
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').front().toDouble() : -1;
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
        state.counters["load_before"] = loadAverage();
        resetPeak();
        state.ResumeTiming();
        rows = write(file);
        state.PauseTiming();
        const Resident after = resident();
        state.counters["load_after"] = loadAverage();
        state.counters["before_MiB"] = double(before.now) / 1024;
        state.counters["peak_MiB"] = double(after.peak - before.now) / 1024;
        state.counters["after_MiB"] = double(after.now - before.now) / 1024;
        closeCopies();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

// The register's age in years and its club, the benchmark's arguments.
int years(const benchmark::State& state) {
    return int(state.range(0));
}
Club club(const benchmark::State& state) {
    return state.range(1) == Everyone ? Everyone : Growing;
}

// The write run on the copy of the register of the benchmark's age and club (or of `source`), opened
// before the clock starts.
void onRegister(benchmark::State& state, bool plain, const std::function<void(const QSqlDatabase&)>& prepare,
                const std::function<qint64(const QSqlDatabase&)>& write, const QString& source = {}) {
    measure(
        state, source.isEmpty() ? registerOf(years(state), club(state)) : source,
        [&](const QString& file) { prepare(openCopy(file, plain)); },
        [&](const QString&) { return write(plain ? QSqlDatabase::database(kPlain) : mainDb()); });
}

// Every club's register of every age, one benchmark each.
void byAge(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->ArgNames({"years", "everyone"});
    for (const Club club : {Growing, Everyone})
        for (int age : kAges)
            b->Args({age, club});
}

// The members chosen by `which` (a condition on Anagrafica), confirmed as inactive.
void removeInactive(benchmark::State& state, const char* which, bool plain) {
    onRegister(
        state, plain,
        [which](const QSqlDatabase& d) {
            run(d, QString::fromUtf8("INSERT INTO sociinattivi (\"fineattività\", TotalePagamenti, Cognome, "
                                     "nome, codice, \"confermainattività\") SELECT '2023-01-31', 0, "
                                     "Cognome, Nome, CodiceVisivo, 1 FROM Anagrafica WHERE ") +
                       QLatin1String(which));
        },
        [](const QSqlDatabase& d) { return queries::rimuoviSociInattivi(d); });
}

const char* const kHalf = "CodiceVisivo % 2 = 0";
const char* const kTenth = "CodiceVisivo % 10 = 0";
const char* const kFive = "CodiceVisivo IN (200, 400, 600, 800, 1000)"; // members from the first day

void BM_RemoveInactive_Half(benchmark::State& state) {
    removeInactive(state, kHalf, false);
}
BENCHMARK(BM_RemoveInactive_Half)->Apply(byAge);

void BM_RemoveInactive_Half_PlainConnection(benchmark::State& state) {
    removeInactive(state, kHalf, true);
}
BENCHMARK(BM_RemoveInactive_Half_PlainConnection)->Apply(byAge);

void BM_RemoveInactive_Tenth(benchmark::State& state) {
    removeInactive(state, kTenth, false);
}
BENCHMARK(BM_RemoveInactive_Tenth)->Apply(byAge);

void BM_RemoveInactive_Tenth_PlainConnection(benchmark::State& state) {
    removeInactive(state, kTenth, true);
}
BENCHMARK(BM_RemoveInactive_Tenth_PlainConnection)->Apply(byAge);

void BM_RemoveInactive_Five(benchmark::State& state) {
    removeInactive(state, kFive, false);
}
BENCHMARK(BM_RemoveInactive_Five)->Apply(byAge);

void BM_RemoveInactive_Five_PlainConnection(benchmark::State& state) {
    removeInactive(state, kFive, true);
}
BENCHMARK(BM_RemoveInactive_Five_PlainConnection)->Apply(byAge);

void deleteHistory(benchmark::State& state, const readers::Periodo& period, bool plain) {
    onRegister(
        state, plain, [](const QSqlDatabase&) {},
        [&period](const QSqlDatabase& d) { return readers::cancellaStoria(d, reportsDb(), period); });
}

const readers::Periodo kWholeHistory{true, {}, {}};
const readers::Periodo kOldestYear{false, kFirstDay, kFirstDay.addYears(1).addDays(-1)};

void BM_DeleteHistory_Whole(benchmark::State& state) {
    deleteHistory(state, kWholeHistory, false);
}
BENCHMARK(BM_DeleteHistory_Whole)->Apply(byAge);

void BM_DeleteHistory_Whole_PlainConnection(benchmark::State& state) {
    deleteHistory(state, kWholeHistory, true);
}
BENCHMARK(BM_DeleteHistory_Whole_PlainConnection)->Apply(byAge);

void BM_DeleteHistory_OldestYear(benchmark::State& state) {
    deleteHistory(state, kOldestYear, false);
}
BENCHMARK(BM_DeleteHistory_OldestYear)->Apply(byAge);

void BM_DeleteHistory_OldestYear_PlainConnection(benchmark::State& state) {
    deleteHistory(state, kOldestYear, true);
}
BENCHMARK(BM_DeleteHistory_OldestYear_PlainConnection)->Apply(byAge);

// "Sala" with a new monthly fee, written into every member's subscription of it.
void rewriteType(benchmark::State& state, bool plain, const QString& source = {}) {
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
BENCHMARK(BM_RewriteSubscriptionType)->Apply(byAge);

void BM_RewriteSubscriptionType_PlainConnection(benchmark::State& state) {
    rewriteType(state, true);
}
BENCHMARK(BM_RewriteSubscriptionType_PlainConnection)->Apply(byAge);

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
        state, oldRegisterOf(years(state), club(state)), [](const QString&) {},
        [](const QString& file) { return qint64(platform::schemaVersion(openCopy(file, false))); });
}
BENCHMARK(BM_MigrateOldRegister)->Apply(byAge);

// Same work: the same statements in one transaction on a plain connection, the version written last.
void BM_MigrateOldRegister_PlainConnection(benchmark::State& state) {
    measure(
        state, oldRegisterOf(years(state), club(state)), [](const QString&) {},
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
BENCHMARK(BM_MigrateOldRegister_PlainConnection)->Apply(byAge);

} // namespace

int main(int argc, char** argv) {
    platform::keepFreedMemory(); // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString root = qEnvironmentVariable("RIDEVO_BENCH_DATA");
    const QDir base(root.isEmpty() ? QStringLiteral(BENCH_DATA_DIR) : root);
    dataFolder = base.filePath(QStringLiteral("large-writes"));
    workFolder = base.filePath(QStringLiteral("large-writes-copy"));
    generateOnce();
    QDir().mkpath(workFolder);

    QTemporaryDir programFolder;
    bench::BenchDialogs boxes;
    platform::setDialogs(&boxes);
    platform::FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    platform::setClock(&clock);
    bench::openDesk(workFolder, programFolder.path());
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
