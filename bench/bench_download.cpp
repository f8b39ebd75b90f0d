// The transit download: a reader on the bus (the tests' simulated reader, behind a pseudo-terminal)
// holding 1,000 or 10,000 passages, fetched by the program's download into a database of 100,000
// members whose Transiti is empty, or already holds a club's 2,000,000 passages. Beside it, the same work
// written straight: the same frames ("Q", "S" until "F", "E01") written on the same line, the answer read as
// it comes and checked, each record parsed and dated, the member looked up by badge and the row inserted
// through SQLite's C API, each row committed on its own as the program commits it. The two are registered
// side by side and run interleaved by repetition (random interleaving on unless the command line says
// otherwise).
//
// The members are generated once into RIDEVO_BENCH_DATA/download, and with the stored passages into
// RIDEVO_BENCH_DATA/download-filled; each run works on copies in memory-backed storage (/dev/shm when
// there is one), so the figures are the program's work and not the disk's flushes, which both sides
// would pay alike. Each run removes the passages it stored, and only those.
#include "LettoriSimulati.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/SerialLine.h"
#include "platform/SystemInfo.h"
#include "readers/BusLettori.h"
#include "readers/FinestreLettori.h"
#include "readers/ProtocolloLettori.h"
#include "readers/ScaricoTransiti.h"
#include "support/BenchDesk.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sqlite3.h>
#include <termios.h>
#include <tuple>
#include <unistd.h>

namespace {

constexpr int kMembers = 100000;
constexpr int kStoredTransits = 2000000;
constexpr int kBusPort = 9;
const char* const kMarker = "download-v1";
const char* const kFilledMarker = "download-filled-v1";
const QByteArray kFetch = "01000001S";
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 0));

std::unique_ptr<LettoriSimulati> reader;
QString emptyFile;    // the members alone
QString filledFile;   // the members and kStoredTransits passages
QString databaseFile; // the one the main connection is open on

void fillMembers(const QSqlDatabase& d) {
    QSqlQuery member = bench::prepared(d, QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, "
                                                         "Nome, NumeroBadge) VALUES (?, ?, ?, ?)"));
    for (int n = 0; n < kMembers; ++n) {
        member.addBindValue(n + 1);
        member.addBindValue(QStringLiteral("Socio%1").arg(n));
        member.addBindValue(QStringLiteral("Nome%1").arg(n));
        member.addBindValue(QStringLiteral("%1").arg(n % 10000, 4, 10, QLatin1Char('0')));
        if (!member.exec())
            qFatal("member row refused");
    }
}

// A club's passages over the ten years up to the day before the download: member m's badge, name
// and number, a few hundred passages a day.
void fillMembersAndTransits(const QSqlDatabase& d) {
    fillMembers(d);
    QSqlQuery transit = bench::prepared(
        d, QStringLiteral("INSERT INTO Transiti (Data, Ora, Cognome, Nome, Codice, NumeroBadge, "
                          "PosizioneLettore, nota) VALUES (?, ?, ?, ?, ?, ?, 'Ingresso', ' ')"));
    const QDate first = kNow.date().addDays(-1 - (kStoredTransits - 1) / 570);
    for (int n = 0; n < kStoredTransits; ++n) {
        const int m = static_cast<int>(static_cast<qint64>(n) * 7919 % kMembers);
        transit.addBindValue(first.addDays(n / 570).toString(Qt::ISODate));
        transit.addBindValue(QStringLiteral("%1:%2")
                                 .arg(7 + n % 14, 2, 10, QLatin1Char('0'))
                                 .arg(n % 60, 2, 10, QLatin1Char('0')));
        transit.addBindValue(QStringLiteral("Socio%1").arg(m));
        transit.addBindValue(QStringLiteral("Nome%1").arg(m));
        transit.addBindValue(m + 1);
        transit.addBindValue(QStringLiteral("%1").arg(m % 10000, 4, 10, QLatin1Char('0')));
        if (!transit.exec())
            qFatal("transit row refused");
    }
}

// The main connection on `file`, opened again only when it stands on another one.
void useDatabase(const QString& file) {
    if (databaseFile == file)
        return;
    platform::openDatabase(QLatin1String(common::kMainConnection), file, common::mainMigrations());
    databaseFile = file;
}

// The reader's memory: passage i has badge i % 1000, 08:mm on 07/03, mm from i / 1000.
void loadReader(int passages) {
    std::vector<LettoriSimulati::Risposta> answers;
    answers.reserve(static_cast<std::size_t>(passages));
    for (int i = 0; i < passages; ++i) {
        const QByteArray data = QByteArray::number(i % 1000).rightJustified(3, '0') + "08" +
                                QByteArray::number(i / 1000 % 60).rightJustified(2, '0') + "0703" + "00";
        answers.push_back({LettoriSimulati::Risposta::Forma::Intera, 'Z', data, 1, 0, {}});
    }
    reader->copione(kFetch, std::move(answers));
}

// The file of the run (the second argument: the passages already stored, 0 or kStoredTransits) and
// the last key stored before it.
qint64 prepareRun(const benchmark::State& state) {
    useDatabase(state.range(1) == 0 ? emptyFile : filledFile);
    return platform::scalar(bench::db(), QStringLiteral("SELECT COALESCE(MAX(indice), 0) FROM Transiti"))
        .toLongLong();
}

void removeDownloaded(qint64 last) {
    platform::exec(bench::db(), QStringLiteral("DELETE FROM Transiti WHERE indice > ?"), {last});
}

qint64 downloadedRows(qint64 last) {
    return platform::scalar(bench::db(), QStringLiteral("SELECT COUNT(*) FROM Transiti WHERE indice > ?"),
                            {last})
        .toLongLong();
}

// Both sides at the same sizes: passages downloaded, and passages the table already holds.
void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"passages", "stored"})
        ->Args({1000, 0})
        ->Args({10000, 0})
        ->Args({10000, kStoredTransits})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

void BM_Download(benchmark::State& state) {
    const int passages = static_cast<int>(state.range(0));
    const qint64 last = prepareRun(state);
    for (auto _ : state) {
        state.PauseTiming();
        removeDownloaded(last);
        loadReader(passages);
        state.ResumeTiming();
        readers::ScaricaTransiti(readers::impianto(), {1});
    }
    if (downloadedRows(last) != passages)
        state.SkipWithError("rows missing");
    removeDownloaded(last);
    state.counters["rows"] = passages;
}
BENCHMARK(BM_Download)->Apply(sizes);

// ---- the same work written straight

class PlainLine {
public:
    explicit PlainLine(const QString& device) {
        m_fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        tcgetattr(m_fd, &t);
        cfmakeraw(&t);
        cfsetspeed(&t, B4800);
        tcsetattr(m_fd, TCSANOW, &t);
    }
    ~PlainLine() { ::close(m_fd); }

    // Stale bytes dropped, the frame written, the answer read until complete or the time is up;
    // the answer when its check holds, else empty. Times as the program's: 2 s, then 0.5 s a piece.
    QByteArray exchange(const QByteArray& payload) {
        char sink[256];
        while (::read(m_fd, sink, sizeof sink) > 0) {
        }
        const QByteArray frame = readers::TramaLettore(payload);
        if (::write(m_fd, frame.constData(), static_cast<size_t>(frame.size())) != frame.size())
            return {};
        QByteArray answer;
        int wait = 2000;
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, wait) <= 0)
                break;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            answer.append(buffer, static_cast<qsizetype>(n));
            wait = 500;
            if (answer.size() >= 2 && answer[answer.size() - 2] == readers::kENQ)
                break;
        }
        // The check: 5 XORed with every byte before the first ENQ, 2 and 5 raised.
        int check = 5;
        for (char c : answer) {
            if (c == readers::kENQ)
                break;
            check ^= static_cast<unsigned char>(c);
        }
        if (check == 2 || check == 5)
            ++check;
        if (answer.size() < 2 || static_cast<unsigned char>(answer.back()) != check)
            return {};
        return answer;
    }

private:
    int m_fd = -1;
};

class PlainStatements {
public:
    explicit PlainStatements(const QString& file) {
        sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        // Each commit made durable as the program's connections make it.
        sqlite3_exec(m_db, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
        m_begin = prepare("BEGIN");
        m_commit = prepare("COMMIT");
        m_member = prepare("SELECT Cognome, Nome, CodiceVisivo FROM Anagrafica WHERE NumeroBadge = ? "
                           "ORDER BY Codice LIMIT 1");
        m_row = prepare("INSERT INTO Transiti (NumeroBadge, Cognome, Nome, Codice, PosizioneLettore, Data, "
                        "Ora, nota) VALUES (?, COALESCE(?, ''), COALESCE(?, ''), ?, ?, ?, ?, ' ')");
    }
    ~PlainStatements() {
        for (sqlite3_stmt* s : {m_begin, m_commit, m_member, m_row})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    // One passage: badge text, ISO date and HH:mm, committed on its own.
    void store(const QByteArray& badge, const QByteArray& date, const QByteArray& time) {
        step(m_begin);
        sqlite3_bind_text(m_member, 1, badge.constData(), static_cast<int>(badge.size()), SQLITE_TRANSIENT);
        sqlite3_reset(m_row);
        sqlite3_bind_text(m_row, 1, badge.constData(), static_cast<int>(badge.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(m_member) == SQLITE_ROW) {
            for (int c = 0; c < 3; ++c)
                sqlite3_bind_value(m_row, c + 2, sqlite3_column_value(m_member, c));
        } else {
            for (int c = 0; c < 3; ++c)
                sqlite3_bind_null(m_row, c + 2);
        }
        sqlite3_bind_text(m_row, 5, "Ingresso", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_row, 6, date.constData(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_row, 7, time.constData(), static_cast<int>(time.size()), SQLITE_TRANSIENT);
        step(m_row);
        sqlite3_reset(m_member);
        step(m_commit);
    }

private:
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
            qFatal("%s", sql);
        return s;
    }
    void step(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE)
            qFatal("%s", sqlite3_errmsg(m_db));
        sqlite3_reset(s);
    }
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_member = nullptr;
    sqlite3_stmt* m_row = nullptr;
};

// Two digits of the answer from 0-based position `at`, or -1.
int twoDigits(const QByteArray& a, int at) {
    if (a.size() < at + 2 || !std::isdigit(static_cast<unsigned char>(a[at])) ||
        !std::isdigit(static_cast<unsigned char>(a[at + 1])))
        return -1;
    return (a[at] - '0') * 10 + (a[at + 1] - '0');
}

void plainDownload(PlainLine& line, PlainStatements& sql) {
    line.exchange("01000001Q");
    const QDate today = kNow.date();
    const auto now = std::tuple(today.month(), today.day(), kNow.time().hour(), kNow.time().minute());
    for (;;) {
        const QByteArray a = line.exchange(kFetch);
        if (a.size() < 4 || a[3] != 'Z')
            break;
        const int hour = twoDigits(a, 7), minute = twoDigits(a, 9), day = twoDigits(a, 11),
                  month = twoDigits(a, 13);
        if (hour < 0 || minute < 0 || day < 0 || month < 0)
            break;
        const int year = std::tuple(month, day, hour, minute) <= now ? today.year() : today.year() - 1;
        char date[11], time[6];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
        std::snprintf(time, sizeof time, "%02d:%02d", hour, minute);
        sql.store("0" + a.mid(4, 3), QByteArray(date), QByteArray(time));
    }
    line.exchange("01000001E01");
}

void BM_Download_PlainExchangesAndStatements(benchmark::State& state) {
    const int passages = static_cast<int>(state.range(0));
    const qint64 last = prepareRun(state);
    PlainLine line(platform::SerialLine::deviceForPort(kBusPort));
    PlainStatements sql(databaseFile);
    for (auto _ : state) {
        state.PauseTiming();
        removeDownloaded(last);
        loadReader(passages);
        state.ResumeTiming();
        plainDownload(line, sql);
    }
    if (downloadedRows(last) != passages)
        state.SkipWithError("rows missing");
    removeDownloaded(last);
    state.counters["rows"] = passages;
}
BENCHMARK(BM_Download_PlainExchangesAndStatements)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    platform::keepFreedMemory(); // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The flags first: "--help" ends here, before any data is made or any line opened.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=5";
    const auto given = [&](const char* flag) {
        return std::any_of(args.begin(), args.end(),
                           [&](const char* a) { return std::strncmp(a, flag, std::strlen(flag)) == 0; });
    };
    if (!given("--benchmark_enable_random_interleaving"))
        args.insert(args.begin() + 1, interleave);
    if (!given("--benchmark_repetitions"))
        args.insert(args.begin() + 1, repetitions);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    const QString root = qEnvironmentVariable("RIDEVO_BENCH_DATA");
    const QDir data(root.isEmpty() ? QStringLiteral(BENCH_DATA_DIR) : root);
    bench::generateOnce(data.filePath("download"), kMarker, fillMembers);
    bench::generateOnce(data.filePath("download-filled"), kFilledMarker, fillMembersAndTransits);

    QTemporaryDir work(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/download-XXXXXX")
                                                                 : QString());
    const QString name = QString::fromLatin1(common::kMainDatabaseFileName);
    const QDir copies(work.path());
    copies.mkdir(QStringLiteral("filled"));
    emptyFile = copies.filePath(name);
    filledFile = copies.filePath(QStringLiteral("filled/") + name);
    if (!QFile::copy(data.filePath(QStringLiteral("download/") + name), emptyFile) ||
        !QFile::copy(data.filePath(QStringLiteral("download-filled/") + name), filledFile))
        qFatal("cannot copy the databases");
    databaseFile = emptyFile; // where openDesk opens the main connection

    bench::BenchDialogs boxes;
    platform::setDialogs(&boxes);
    platform::FixedClock clock(kNow);
    platform::setClock(&clock);
    bench::openDesk(work.path(), work.path());

    // The straight side never handles the program's events: the reader answers on a thread of its own.
    reader = std::make_unique<LettoriSimulati>(kBusPort, SerialPeer::Serving::OwnThread);
    reader->aggiungiLettore("01", "000001");
    reader->sempre(kFetch, LettoriSimulati::stato('F'));
    auto& settings = common::ImpostazioniProgramma;
    settings.SerialeOnLine = kBusPort;
    settings.NumeroLettori = 1;
    settings.ElencoLettori[1].Indirizzo = QStringLiteral("01");
    settings.ElencoLettori[1].Applicazione = QStringLiteral("000001");
    settings.ElencoLettori[1].Locazione = QStringLiteral("Ingresso");
    if (readers::apriBus(kBusPort))
        qFatal("cannot open the bus");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    readers::azzeraStatoLettori();
    reader.reset();
    bench::closeDesk();
    platform::setClock(nullptr);
    return 0;
}
