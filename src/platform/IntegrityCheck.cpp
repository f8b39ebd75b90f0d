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
    // Set before the thread starts (tests).
    int longestHoldMs = IntegrityCheck::kLongestHoldMs;
    std::function<void(const IntegrityCheck::CopyStep&)> stepObserver;
};

namespace {

// The engine lists every damaged cell; the operator reads the first few.
constexpr qsizetype kShownLines = 4;

// One step of the copy aims at a twentieth of the longest the check may keep the register, so that
// a step the computer slows down in its middle (other programs taking the cores, the disk busy) still
// ends well within it. The number of pages a step copies follows how long the last one took.
constexpr int kStepAimShare = 20;
constexpr int kFirstStepPages = 32;
constexpr int kFewestStepPages = 4;
constexpr int kMostStepPages = 4096;
// Between two steps the copy pauses at least as long as the last step took: it never takes more than
// half of a core, and never less than this.
constexpr qint64 kShortestPauseMs = 10;
// How long the copy waits before it tries again the register another desk holds.
constexpr qint64 kBusyPauseMs = 20;
// Once another desk has written the register, the copy's next step would begin it again: the copy
// waits first until the register has stayed unchanged as long as a whole copy takes, as the last copy
// went, so that a copy begun is one that can end. Each copy begun after such a wait that a write
// still interrupts doubles the wait (the desks' writes come further apart than a copy), up to an hour.
// A day of many writes thus never has the register written into the temporary folder over and over;
// the copy ends once the desks are quiet for long enough. The register's change counter is looked at
// this often meanwhile.
constexpr qint64 kShortestQuietMs = 1000;
constexpr qint64 kLongestQuietMs = 3600 * 1000;
constexpr qint64 kQuietLookMs = 200;

const QString kQuickCheck = QStringLiteral("PRAGMA quick_check");
const QString kFullCheck = QStringLiteral("PRAGMA integrity_check");

// Why the check could not run to its end: the engine's finding when it found the file damaged, as
// its check's findings are given; any other failure in the operator's words, with what to do before
// the next start, which runs the check again.
QString notChecked(const QSqlError& error) {
    return isDamaged(error) ? engineText(error) : failureWords(error, FailureMoment::Start);
}

// What the background check tells the operator of the register it found damaged, after "the database
// is damaged:" (the box that shows it names the file and says to put a copy back): the engine's own
// words go to the log. `findings`: the lines of the engine's check, the first few of which are shown
// after the words, without the engine's headings and its sentences that say only that the file is
// damaged; none where the engine could not read the file as a database at all.
QString damageFound(const QString& databasePath, const QString& engineWords,
                    const QStringList& findings = {}) {
    qWarning().noquote() << "database: la verifica di" << QDir::toNativeSeparators(databasePath)
                         << "ha trovato il file danneggiato:" << engineWords;
    QStringList shown = findings;
    shown.removeIf([](const QString& line) {
        return line.startsWith(QLatin1String("*** in database ")) ||
               line == QLatin1String(sqlite3_errstr(SQLITE_CORRUPT)) ||
               line == QLatin1String(sqlite3_errstr(SQLITE_NOTADB));
    });
    if (shown.isEmpty())
        return QStringLiteral("la verifica di tutte le sue pagine, fatta dopo l'avvio, vi ha trovato una "
                              "parte che non si legge come quella di un database");
    return QStringLiteral("la verifica di tutte le sue pagine, fatta dopo l'avvio, vi ha trovato questi "
                          "danni:\n") +
           shown.mid(0, kShownLines).join(u'\n');
}

// What the engine's check (`pragma`) finds on an open connection, or nothing when it passes. A check
// that cannot run is a finding too unless `onlyDamage`: then only the engine's finding that the file
// is damaged is, any other failure (the copy's disk) is logged, and an interrupted check says nothing;
// a finding is then told in the operator's words (damageFound) of the file `databasePath`.
std::optional<QString> checkOn(const QSqlDatabase& db, const QString& pragma, bool onlyDamage = false,
                               const QString& databasePath = {}) {
    QSqlQuery check(db);
    check.setForwardOnly(true);
    const auto failed = [&](const QSqlError& error) -> std::optional<QString> {
        if (onlyDamage && isDamaged(error))
            return damageFound(databasePath, engineText(error));
        if (!onlyDamage)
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
    if (onlyDamage)
        return damageFound(databasePath, findings.join(u'\n'),
                           findings.join(u'\n').split(u'\n', Qt::SkipEmptyParts));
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

// The register's change counter, which every write of another connection changes as it commits, and
// by which the engine knows that the copy must begin again. Read through the engine's own handle of
// the file, with no lock: no desk ever waits for it, and no handle of the file is closed here (closing
// one would let go of the locks the program's own connections hold on the file). Empty when it cannot
// be read.
QByteArray changeCounter(sqlite3* source) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return {};
    QByteArray counter(4, '\0');
    if (file->pMethods->xRead(file, counter.data(), int(counter.size()), 24) != SQLITE_OK)
        return {};
    return counter;
}

// Waits until the register has stayed unchanged for `quietMs`: false when the owner asks the check to
// end meanwhile.
bool awaitQuiet(sqlite3* source, IntegrityCheck::Shared* shared, qint64 quietMs) {
    QByteArray seen = changeCounter(source);
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < quietMs) {
        if (!pause(shared, std::min(kQuietLookMs, quietMs - quiet.elapsed())))
            return false;
        const QByteArray now = changeCounter(source);
        if (now != seen) {
            seen = now;
            quiet.restart();
        }
    }
    return true;
}

// The register (`source`, read-only) copied into `copy` a few pages at a time with the engine's
// online copy. Each step reads the register under its own read lock, which the step lets go when it
// ends; another desk that writes between two steps makes the engine begin the copy again, so a busy
// day makes the copy longer, never a step. Before a step that would begin it again, the copy waits
// for the register to stay unchanged as long as a whole copy takes (kShortestQuietMs above). A
// register another desk holds is waited for between steps.
Copy copyRegister(sqlite3* source, sqlite3* copy, IntegrityCheck::Shared* shared) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (!backup)
        return {Copy::NotMade, QString::fromUtf8(sqlite3_errmsg(copy))};
    const auto finish = [&](Copy outcome) {
        sqlite3_backup_finish(backup);
        return outcome;
    };
    const qint64 stepAimMs = std::max<qint64>(
        1, (shared ? shared->longestHoldMs : IntegrityCheck::kLongestHoldMs) / kStepAimShare);
    int pages = kFirstStepPages;
    QElapsedTimer clock;
    clock.start();
    // The copy under way: the pages left after the last step (-1 before the first), the register's
    // change counter as the copy began, when it began and the pages it has copied since.
    int left = -1;
    QByteArray counter;
    qint64 begunAt = 0;
    qint64 copied = 0;
    // How long a whole copy takes, as the last one went; the quiet asked before the next.
    qint64 wholeMs = kShortestQuietMs;
    qint64 quietFactor = 1;
    bool afterQuiet = false; // the copy under way began after a wait for quiet
    bool changed = false;    // the register was written since the copy began: the next step begins it again
    bool awaited = false;    // the next step follows a wait for quiet, and begins the copy again
    for (;;) {
        if (stopped(shared))
            return finish({Copy::Stopped, {}});
        if (left >= 0 && changeCounter(source) != counter)
            changed = true;
        if (changed) {
            const int total = sqlite3_backup_pagecount(backup);
            if (copied > 0 && total > 0)
                wholeMs = std::max<qint64>(1, (clock.elapsed() - begunAt) * total / copied);
            if (afterQuiet)
                quietFactor = std::min(quietFactor * 2, kLongestQuietMs / kShortestQuietMs);
            if (!awaitQuiet(source, shared,
                            std::clamp(wholeMs * quietFactor, kShortestQuietMs, kLongestQuietMs)))
                return finish({Copy::Stopped, {}});
            changed = false;
            afterQuiet = true;
            awaited = true;
        }
        if (left < 0 || awaited)
            counter = changeCounter(source); // the register as the copy begins
        const qint64 stepAt = clock.elapsed();
        const int asked = pages;
        const int code = sqlite3_backup_step(backup, asked);
        const qint64 took = clock.elapsed() - stepAt;
        const int primary = code & 0xFF;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            if (!pause(shared, kBusyPauseMs))
                return finish({Copy::Stopped, {}});
            continue;
        }
        if (code != SQLITE_OK && code != SQLITE_DONE)
            return finish(stopped(shared) ? Copy{Copy::Stopped, {}} : failedCopy(code));
        const int leftNow = sqlite3_backup_remaining(backup);
        // A step that goes on with the copy takes the next pages; one that begins it takes the first.
        const bool begun = left < 0 || leftNow != std::max(0, left - asked);
        const int stepPages = (begun ? sqlite3_backup_pagecount(backup) : left) - leftNow;
        if (begun) {
            if (left >= 0 && !awaited)
                changed = true; // a write came between the look at the change counter and the step
            begunAt = stepAt;
            copied = 0;
        }
        awaited = false;
        copied += stepPages;
        left = leftNow;
        if (shared && shared->stepObserver)
            shared->stepObserver({took, stepPages, begun});
        if (code == SQLITE_DONE)
            break;
        if (shared)
            ++shared->copySteps;
        if (took > stepAimMs)
            pages = std::max<int>(kFewestStepPages, int(asked * stepAimMs / took));
        else if (took * 4 < stepAimMs)
            pages = std::min(kMostStepPages, asked * 2);
        if (!pause(shared, std::max(kShortestPauseMs, took)))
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
            return damageFound(databasePath, made.reason);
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
    const std::optional<QString> problem = checkOn(copy.db(), kQuickCheck, true, databasePath);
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

void IntegrityCheck::setLongestHoldMs(int milliseconds) {
    m_shared->longestHoldMs = milliseconds;
}

void IntegrityCheck::setStepObserver(std::function<void(const CopyStep&)> observer) {
    m_shared->stepObserver = std::move(observer);
}

} // namespace platform
