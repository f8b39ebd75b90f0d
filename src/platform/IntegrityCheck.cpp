#include "IntegrityCheck.h"

#include "Boundary.h"
#include "Database.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sqlite3.h>

namespace platform {

// The engine's handle while the check runs, so that the owner can interrupt it from its own thread,
// and the end the owner asked for, which the copy's pauses wake to.
struct IntegrityCheck::Shared {
    std::mutex mutex;
    std::condition_variable woken;
    sqlite3* running = nullptr;
    bool stopped = false;
    std::atomic<int> copySteps = 0;
};

namespace {

// The engine lists every damaged cell; the operator reads the first few.
constexpr qsizetype kShownLines = 4;

// One step of the copy aims at this long: a twentieth of the longest the check may keep the register,
// so that a step the computer slows down in its middle (other programs taking the cores, the disk
// busy) still ends well within it. The number of pages a step copies follows how long the last one took.
constexpr qint64 kStepAimMs = IntegrityCheck::kLongestHoldMs / 20;
constexpr int kFirstStepPages = 32;
constexpr int kFewestStepPages = 4;
constexpr int kMostStepPages = 4096;
// Between two steps the copy pauses at least as long as the last step took: it never takes more than
// half of a core, and never less than this.
constexpr qint64 kShortestPauseMs = 10;
// How long the copy waits before it tries again the register another desk holds.
constexpr qint64 kBusyPauseMs = 20;
// After another desk's write has made the copy begin again, it waits before it goes on, twice as long
// at each new beginning up to a minute: on a day of many writes it reads the register now and then,
// never all day long, and still ends once the desks are quiet for as long as a copy takes.
constexpr qint64 kFirstRestartPauseMs = 1000;
constexpr qint64 kLongestRestartPauseMs = 60000;

const QString kQuickCheck = QStringLiteral("PRAGMA quick_check");
const QString kFullCheck = QStringLiteral("PRAGMA integrity_check");

// Why the check could not run to its end: the engine's finding when it found the file damaged, as
// its check's findings are given; any other failure in the operator's words, with what to do before
// the next start, which runs the check again.
QString notChecked(const QSqlError& error) {
    return isDamaged(error) ? engineText(error) : failureWords(error, FailureMoment::Start);
}

// What the engine's check (`pragma`) finds on an open connection, or nothing when it passes. A check
// that cannot run is a finding too unless `onlyDamage`: then only the engine's finding that the file
// is damaged is, any other failure (the copy's disk) is logged, and an interrupted check says nothing.
std::optional<QString> checkOn(const QSqlDatabase& db, const QString& pragma, bool onlyDamage = false) {
    QSqlQuery check(db);
    check.setForwardOnly(true);
    const auto failed = [&](const QSqlError& error) -> std::optional<QString> {
        if (!onlyDamage || isDamaged(error))
            return notChecked(error);
        if (engineCode(error) == SQLITE_INTERRUPT)
            return std::nullopt; // the owner ended the check
        qWarning().noquote() << "database: la verifica della copia non è riuscita:" << engineText(error);
        return std::nullopt;
    };
    if (!check.exec(pragma))
        return failed(check.lastError());
    QStringList findings;
    while (check.next() && findings.size() < 3)
        findings << check.value(0).toString();
    if (check.lastError().isValid())
        return failed(check.lastError());
    if (findings == QStringList{QStringLiteral("ok")})
        return std::nullopt;
    return findings.isEmpty() ? QStringLiteral("verifica del database non riuscita")
                              : findings.join(u'\n').split(u'\n').mid(0, kShownLines).join(u'\n');
}

QString uniqueName() {
    return QStringLiteral("integrita-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// `pragma`: the quick check, or the full one that also compares every index with its table.
std::optional<QString> runCheck(const QString& databasePath, int busyTimeoutMs, const QString& pragma) {
    ReadOnlyConnection connection(uniqueName(), databasePath, busyTimeoutMs);
    if (!connection.open())
        return notChecked(connection.db().lastError());
    return checkOn(connection.db(), pragma);
}

bool stopped(IntegrityCheck::Shared* shared) {
    if (!shared)
        return false;
    const std::lock_guard lock(shared->mutex);
    return shared->stopped;
}

// Waits `ms`, or less when the owner asks the check to end: false then.
bool pause(IntegrityCheck::Shared* shared, qint64 ms) {
    if (!shared) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    }
    std::unique_lock lock(shared->mutex);
    return !shared->woken.wait_for(lock, std::chrono::milliseconds(ms), [shared] { return shared->stopped; });
}

// The register's copy as it ended.
struct Copy {
    enum Outcome { Made, Damaged, NotMade, Stopped } outcome = Made;
    QString reason; // Damaged: the engine's words for what it found; NotMade: why
};

Copy failedCopy(int code) {
    const int primary = code & 0xFF;
    const QString words = QString::fromUtf8(sqlite3_errstr(code));
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return {Copy::Damaged, words};
    return {Copy::NotMade, words};
}

// The register (`source`, read-only) copied into `copy` a few pages at a time with the engine's
// online copy. Each step reads the register under its own read lock, which the step lets go when it
// ends; another desk that writes between two steps makes the engine begin the copy again, so a busy
// day makes the copy longer, never a step. A register another desk holds is waited for between steps.
// The number of pages left to copy growing again shows a copy begun again.
Copy copyRegister(sqlite3* source, sqlite3* copy, IntegrityCheck::Shared* shared) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (!backup)
        return {Copy::NotMade, QString::fromUtf8(sqlite3_errmsg(copy))};
    const auto finish = [&](Copy outcome) {
        sqlite3_backup_finish(backup);
        return outcome;
    };
    int pages = kFirstStepPages;
    int left = -1;
    qint64 restartPause = kFirstRestartPauseMs;
    for (;;) {
        if (stopped(shared))
            return finish({Copy::Stopped, {}});
        QElapsedTimer clock;
        clock.start();
        const int code = sqlite3_backup_step(backup, pages);
        const qint64 took = clock.elapsed();
        if (code == SQLITE_DONE)
            break;
        const int primary = code & 0xFF;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            if (!pause(shared, kBusyPauseMs))
                return finish({Copy::Stopped, {}});
            continue;
        }
        if (code != SQLITE_OK)
            return finish(stopped(shared) ? Copy{Copy::Stopped, {}} : failedCopy(code));
        if (shared)
            ++shared->copySteps;
        if (took > kStepAimMs)
            pages = std::max<int>(kFewestStepPages, int(pages * kStepAimMs / took));
        else if (took * 4 < kStepAimMs)
            pages = std::min(kMostStepPages, pages * 2);
        qint64 rest = std::max(kShortestPauseMs, took);
        const int leftNow = sqlite3_backup_remaining(backup);
        if (left >= 0 && leftNow > left) {
            rest = restartPause;
            restartPause = std::min(kLongestRestartPauseMs, restartPause * 2);
        }
        left = leftNow;
        if (!pause(shared, rest))
            return finish({Copy::Stopped, {}});
    }
    const int code = sqlite3_backup_finish(backup);
    return code == SQLITE_OK ? Copy{} : failedCopy(code);
}

// A read-write connection to the check's own copy: the engine's private temporary database, a file
// it makes in the system's temporary folder under a name of its own and removes from the folder as
// soon as it has opened it, so that nobody can plant its name or reach it, and no copy is left behind
// however the program ends. Set for speed: no journal, no waiting for the disk.
class CopyConnection {
public:
    CopyConnection() : m_name(uniqueName()) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(QString()); // the engine's private temporary database
    }
    ~CopyConnection() {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    CopyConnection(const CopyConnection&) = delete;
    CopyConnection& operator=(const CopyConnection&) = delete;

    bool open() {
        if (!m_db.open())
            return false;
        QSqlQuery set(m_db);
        return set.exec(QStringLiteral("PRAGMA journal_mode = OFF")) &&
               set.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

void copyNotMade(const QString& databasePath, const QString& why) {
    qWarning().noquote() << "database: la copia di" << QDir::toNativeSeparators(databasePath)
                         << "per la verifica non è stata fatta:" << why;
}

// The thread's work: the register copied into the engine's private temporary database, then the
// engine's quick check run on the copy. `ownThread`: the check runs on a thread of its own, which takes
// idle priority for the check of the copy. The copy itself never runs at idle priority: a step starved
// of the processor would keep the register from the other desks as long as it is starved.
std::optional<QString> checkThroughCopy(const QString& databasePath, IntegrityCheck::Shared* shared,
                                        bool ownThread) {
    CopyConnection copy;
    if (!copy.open()) {
        copyNotMade(databasePath, engineText(copy.db().lastError()));
        return std::nullopt;
    }
    {
        ReadOnlyConnection source(uniqueName(), databasePath);
        if (!source.open()) {
            copyNotMade(databasePath, engineText(source.db().lastError()));
            return std::nullopt;
        }
        // A register another desk holds is waited for between steps, never inside one.
        sqlite3_busy_handler(engineHandle(source.db()), nullptr, nullptr);
        const Copy made = copyRegister(engineHandle(source.db()), engineHandle(copy.db()), shared);
        switch (made.outcome) {
        case Copy::Made:
            break;
        case Copy::Damaged:
            return made.reason;
        case Copy::NotMade:
            copyNotMade(databasePath, made.reason);
            return std::nullopt;
        case Copy::Stopped:
            return std::nullopt;
        }
    }
    if (ownThread)
        QThread::currentThread()->setPriority(QThread::IdlePriority);
    if (shared) {
        const std::lock_guard lock(shared->mutex);
        if (shared->stopped)
            return std::nullopt;
        shared->running = engineHandle(copy.db());
    }
    const std::optional<QString> problem = checkOn(copy.db(), kQuickCheck, true);
    if (shared) {
        const std::lock_guard lock(shared->mutex);
        shared->running = nullptr;
        if (shared->stopped)
            return std::nullopt; // interrupted: no finding
    }
    return problem;
}

} // namespace

std::optional<QString> quickCheckProblem(const QString& databasePath) {
    return checkThroughCopy(databasePath, nullptr, false);
}

std::optional<QString> fullCheckProblem(const QString& databasePath, int busyTimeoutMs) {
    return runCheck(databasePath, busyTimeoutMs, kFullCheck);
}

std::optional<QString> fullCheckProblem(const QSqlDatabase& db) {
    return checkOn(db, kFullCheck);
}

IntegrityCheck::IntegrityCheck(const QString& databasePath, QObject* parent)
    : QObject(parent), m_path(databasePath), m_shared(std::make_shared<Shared>()) {}

IntegrityCheck::~IntegrityCheck() {
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stopped = true;
        if (m_shared->running)
            sqlite3_interrupt(m_shared->running);
    }
    m_shared->woken.notify_all();
    wait();
}

void IntegrityCheck::start() {
    if (m_thread)
        return;
    m_thread.reset(QThread::create(guardedCall(this, [this, shared = m_shared, path = m_path] {
        const std::optional<QString> problem = checkThroughCopy(path, shared.get(), true);
        if (problem) {
            // Queued to the owner's thread; the owner waits for this thread before it goes.
            invokeGuarded(
                this, [this, path, reason = *problem] { emit damaged(path, reason); }, Qt::QueuedConnection);
        }
    })));
    // At the program's own priority: the copy's steps hold the register's read lock, and must end as
    // soon as they can. The check of the copy, which holds nothing, goes down to idle priority.
    m_thread->start();
}

bool IntegrityCheck::isRunning() const {
    return m_thread && m_thread->isRunning();
}

void IntegrityCheck::wait() {
    if (m_thread)
        m_thread->wait();
}

int IntegrityCheck::copySteps() const {
    return m_shared->copySteps;
}

} // namespace platform
