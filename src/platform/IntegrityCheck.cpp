#include "IntegrityCheck.h"

#include "Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <mutex>

#include <sqlite3.h>

namespace platform {

// The engine's handle while the check runs, so that the owner can interrupt it from its own thread.
struct IntegrityCheck::Shared {
    std::mutex mutex;
    sqlite3* running = nullptr;
    bool stopped = false;
};

namespace {

// The engine lists every damaged cell; the operator reads the first few.
constexpr qsizetype kShownLines = 4;

// Why the check could not run to its end: the engine's finding when it found the file damaged, as
// its check's findings are given; any other failure in the operator's words, with what to do before
// the next start, which runs the check again.
QString notChecked(const QSqlError& error) {
    return isDamaged(error) ? engineText(error) : failureWords(error, FailureMoment::Start);
}

// What the engine's check (`pragma`) finds on an open connection, or nothing when it passes.
std::optional<QString> checkOn(const QSqlDatabase& db, const QString& pragma) {
    QSqlQuery check(db);
    check.setForwardOnly(true);
    if (!check.exec(pragma))
        return notChecked(check.lastError());
    QStringList findings;
    while (check.next() && findings.size() < 3)
        findings << check.value(0).toString();
    if (check.lastError().isValid())
        return notChecked(check.lastError());
    if (findings == QStringList{QStringLiteral("ok")})
        return std::nullopt;
    return findings.isEmpty() ? QStringLiteral("verifica del database non riuscita")
                              : findings.join(u'\n').split(u'\n').mid(0, kShownLines).join(u'\n');
}

const QString kFullCheck = QStringLiteral("PRAGMA integrity_check");

// `pragma`: the quick check, or the full one that also compares every index with its table.
std::optional<QString> runCheck(const QString& databasePath, int busyTimeoutMs,
                                IntegrityCheck::Shared* shared,
                                const QString& pragma = QStringLiteral("PRAGMA quick_check")) {
    const QString name = QStringLiteral("integrita-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ReadOnlyConnection connection(name, databasePath, busyTimeoutMs);
    if (!connection.open())
        return notChecked(connection.db().lastError());
    if (shared) {
        const std::lock_guard lock(shared->mutex);
        if (shared->stopped)
            return std::nullopt;
        shared->running = engineHandle(connection.db());
    }
    const std::optional<QString> problem = checkOn(connection.db(), pragma);
    if (shared) {
        const std::lock_guard lock(shared->mutex);
        shared->running = nullptr;
        if (shared->stopped)
            return std::nullopt; // interrupted: no finding
    }
    return problem;
}

} // namespace

std::optional<QString> quickCheckProblem(const QString& databasePath, int busyTimeoutMs) {
    return runCheck(databasePath, busyTimeoutMs, nullptr);
}

std::optional<QString> fullCheckProblem(const QString& databasePath, int busyTimeoutMs) {
    return runCheck(databasePath, busyTimeoutMs, nullptr, kFullCheck);
}

std::optional<QString> fullCheckProblem(const QSqlDatabase& db) {
    return checkOn(db, kFullCheck);
}

IntegrityCheck::IntegrityCheck(const QString& databasePath, int busyTimeoutMs, QObject* parent)
    : QObject(parent), m_path(databasePath), m_busyTimeoutMs(busyTimeoutMs),
      m_shared(std::make_shared<Shared>()) {}

IntegrityCheck::~IntegrityCheck() {
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stopped = true;
        if (m_shared->running)
            sqlite3_interrupt(m_shared->running);
    }
    wait();
}

void IntegrityCheck::start() {
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this, shared = m_shared, path = m_path, timeout = m_busyTimeoutMs] {
        const std::optional<QString> problem = runCheck(path, timeout, shared.get());
        if (problem) {
            // Queued to the owner's thread; the owner waits for this thread before it goes.
            QMetaObject::invokeMethod(
                this, [this, path, reason = *problem] { emit damaged(path, reason); }, Qt::QueuedConnection);
        }
    }));
    // Idle priority: the check runs on time the program leaves free, never slowing the windows' start.
    m_thread->start(QThread::IdlePriority);
}

bool IntegrityCheck::isRunning() const {
    return m_thread && m_thread->isRunning();
}

void IntegrityCheck::wait() {
    if (m_thread)
        m_thread->wait();
}

} // namespace platform
