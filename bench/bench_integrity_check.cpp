// The start's background check of a large register while another desk writes it now and then: the
// check copies the register a few pages at a time into the engine's private temporary database, and a
// write between two steps makes the engine begin the copy again. Run for a few minutes with another
// process writing the register every few seconds, it prints, each minute, the copies begun and the
// register's pages put into them, the bytes this process wrote (/proc/self/io: `wchar`, all it wrote,
// and `write_bytes`, what reached the disk), and the writer's writes and longest wait for the locks;
// then, the writes stopped, how long the check took to end and whether it found anything.
//
// The register (about `--mb` MB: one table of members' notes with an index on their names, page size
// 4096) is generated once into RIDEVO_BENCH_DATA/integrity (by default the build's bench-data), or
// `--register` names one. The engine's temporary folder is the system's (SQLITE_TMPDIR, TMPDIR).
//
//   bench_integrity_check [--mb N] [--register FILE] [--minutes N] [--every MS]
// The writer is this program again: bench_integrity_check --writer FILE MS
#include "lock/BusyWaitSteps.h"
#include "platform/IntegrityCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Another desk: a note added to the register every `everyMs` until a line comes on the input; prints
// "written MS" or "refused MS" after each (the wait for the locks), "longest MS" at the end.
int writer(const char* path, int everyMs) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    Wait wait{5000, 0}; // a desk's save waits five seconds at most
    sqlite3_busy_handler(db, waitStep, &wait);
    long long longest = 0;
    for (pollfd input{STDIN_FILENO, POLLIN, 0}; ::poll(&input, 1, everyMs) == 0;) {
        wait.waitedMs = 0;
        const bool written = sqlite3_exec(db,
                                          "BEGIN IMMEDIATE; INSERT INTO soci (nome, nota) VALUES ('Nuovo', "
                                          "printf('%.200c', 'w')); COMMIT",
                                          nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!written)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        longest = std::max(longest, wait.waitedMs);
        std::printf("%s %lld\n", written ? "written" : "refused", wait.waitedMs);
        std::fflush(stdout);
    }
    std::printf("longest %lld\n", longest);
    std::fflush(stdout);
    sqlite3_close(db);
    return 0;
}

bool run(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, error ? error : "");
    sqlite3_free(error);
    return false;
}

// The register of about `mb` MB, made once.
QString generated(int mb) {
    const QString root = qEnvironmentVariable("RIDEVO_BENCH_DATA");
    const QDir folder(
        QDir(root.isEmpty() ? QStringLiteral(BENCH_DATA_DIR) : root).filePath(QStringLiteral("integrity")));
    QDir().mkpath(folder.path());
    const QString path = folder.filePath(QStringLiteral("registro-%1mb.mdb").arg(mb));
    const QString marker = path + QStringLiteral(".done");
    if (QFile::exists(marker))
        return path;
    QFile::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // About 300 bytes a row with its index entry.
    const QByteArray fill =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO soci SELECT i, 'Nome' || (i * 7919 % 100003), "
                       "printf('%.200c', 'n') FROM n")
            .arg(qint64(mb) * 1024 * 1024 / 300)
            .toUtf8();
    const bool made = run(db, "PRAGMA page_size = 4096") && run(db, "PRAGMA journal_mode = OFF") &&
                      run(db, "CREATE TABLE soci (id INTEGER PRIMARY KEY, nome TEXT, nota TEXT)") &&
                      run(db, "CREATE INDEX soci_nome ON soci (nome)") && run(db, "BEGIN") &&
                      run(db, fill.constData()) && run(db, "COMMIT");
    sqlite3_close(db);
    if (!made)
        std::exit(1);
    QFile done(marker);
    done.open(QIODevice::WriteOnly);
    return path;
}

// This process's bytes written, as the system counts them.
struct Written {
    qint64 wchar = 0;
    qint64 disk = 0; // write_bytes less cancelled_write_bytes
};

Written written() {
    QFile io(QStringLiteral("/proc/self/io"));
    Written w;
    if (!io.open(QIODevice::ReadOnly))
        return w;
    for (const QByteArray& line : io.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() != 2)
            continue;
        const qint64 value = parts[1].trimmed().toLongLong();
        if (parts[0] == "wchar")
            w.wchar = value;
        else if (parts[0] == "write_bytes")
            w.disk += value;
        else if (parts[0] == "cancelled_write_bytes")
            w.disk -= value;
    }
    return w;
}

double mib(qint64 bytes) {
    return double(bytes) / (1024 * 1024);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--writer") == 0)
        return writer(argv[2], std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    int mb = 500;
    int minutes = 5;
    int everyMs = 2000;
    QString path;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mb") == 0)
            mb = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--minutes") == 0)
            minutes = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--every") == 0)
            everyMs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--register") == 0)
            path = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (path.isEmpty())
        path = generated(mb);
    const qint64 pageSize = 4096;
    std::printf("register %s: %.0f MB\n", qPrintable(path), mib(QFileInfo(path).size()));

    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--writer"), path, QString::number(everyMs)});
    other.waitForStarted();
    int writes = 0;
    int refusals = 0;
    qint64 longest = -1;
    const auto readWriter = [&] {
        while (other.canReadLine()) {
            const QByteArray line = other.readLine().trimmed();
            if (line.startsWith("written "))
                ++writes;
            else if (line.startsWith("refused ")) {
                ++writes;
                ++refusals;
            } else if (line.startsWith("longest "))
                longest = line.mid(8).toLongLong();
        }
    };

    std::atomic<int> begun = 0;
    std::atomic<int> steps = 0;
    std::atomic<qint64> pages = 0;
    std::atomic<qint64> longestStep = 0;
    const Written before = written();
    QElapsedTimer clock;
    clock.start();
    auto check = std::make_unique<platform::IntegrityCheck>(path);
    QString found;
    QObject::connect(check.get(), &platform::IntegrityCheck::damaged,
                     [&found](const QString&, const QString& reason) { found = reason; });
    check->setStepObserver([&](const platform::IntegrityCheck::CopyStep& step) {
        ++steps;
        if (step.begun)
            ++begun;
        pages += step.pages;
        for (qint64 was = longestStep;
             step.heldMs > was && !longestStep.compare_exchange_weak(was, step.heldMs);)
            ;
    });
    check->start();
    const auto report = [&](const char* when) {
        const Written now = written();
        std::printf("%s %5.1f min: copies begun %d, steps %d (longest %lld ms), pages copied %.0f MB, "
                    "written %.0f MB (to the disk %.0f MB); other desk: %d writes, %d refused\n",
                    when, clock.elapsed() / 60000.0, int(begun), int(steps), qint64(longestStep),
                    mib(pages * pageSize), mib(now.wchar - before.wchar), mib(now.disk - before.disk), writes,
                    refusals);
        std::fflush(stdout);
    };
    for (int minute = 1; minute <= minutes; ++minute) {
        while (clock.elapsed() < minute * 60000LL) {
            other.waitForReadyRead(200);
            readWriter();
        }
        report("writing");
    }
    other.write("\n");
    other.closeWriteChannel();
    other.waitForFinished();
    readWriter();
    std::printf("other desk's longest wait for the locks: %lld ms\n", longest);
    const qint64 stoppedAt = clock.elapsed();
    while (check->isRunning() && clock.elapsed() - stoppedAt < 15 * 60000LL)
        QThread::msleep(100);
    QCoreApplication::processEvents();
    report(check->isRunning() ? "not ended" : "ended");
    std::printf("the check %s %.1f s after the writes stopped; %s\n",
                check->isRunning() ? "still ran" : "ended", (clock.elapsed() - stoppedAt) / 1000.0,
                found.isEmpty() ? "nothing found" : qPrintable(QStringLiteral("found: ") + found));
    check.reset();
    return 0;
}
