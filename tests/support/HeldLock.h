#pragma once
// A database's lock held by another process, as another desk's long write or another program holds
// it: the helper `holdlock` run on the file, its transaction begun before the constructor returns.
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

class HeldLock {
public:
    enum Kind {
        Write,     // BEGIN IMMEDIATE: the write lock; other connections still read
        Exclusive, // BEGIN EXCLUSIVE: no other connection reads or writes
    };
    HeldLock(const QString& databasePath, Kind kind);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // Whether the other process holds the lock now (its transaction began, and it is still running).
    bool held() const { return m_held && m_process.state() == QProcess::Running; }
    // Lets the lock go: true when the other process held it all along until now.
    bool release();

private:
    QProcess m_process;
    bool m_held = false;
};

// Another process writing the database at once and then every `pauseMs` milliseconds, as desks saving one
// after another do, each write waiting for the locks up to `waitMs` as a desk's save waits (the program's
// wait is 5 s): the helper `holdlock` run on the file, until stop().
class RepeatedWrites {
public:
    RepeatedWrites(const QString& databasePath, int pauseMs, int waitMs);
    ~RepeatedWrites();
    RepeatedWrites(const RepeatedWrites&) = delete;
    RepeatedWrites& operator=(const RepeatedWrites&) = delete;

    // The writes the process has made so far, those refused included.
    int writes();
    // Waits until the process has made `count` writes in all: whether it has.
    bool awaitWrites(int count, int waitMs = 120000);
    // The writes refused for a lock held longer than the wait.
    int refusals();
    // Stops the writes: the longest any write waited for the locks other connections held
    // (milliseconds), -1 when the process did not say.
    qint64 stop();

private:
    void readLines();

    QProcess m_process;
    QByteArray m_pending;
    int m_writes = 0;
    int m_refusals = 0;
    qint64 m_longest = -1;
};

// Whether another process writes the database at once, without waiting for any lock, as another
// desk's payment would while this one waits for its operator: no connection of this process may
// hold a lock on the file then. On a refusal, `why` (when given) takes the engine's words.
bool anotherProcessWritesAtOnce(const QString& databasePath, QString* why = nullptr);

// The same for a write of rows: another process runs the statements as one unit at once, as another
// desk adding, deleting or changing rows would. False when it was refused (`why`: the engine's words).
bool anotherProcessRunsAtOnce(const QString& databasePath, const QString& statements, QString* why = nullptr);

// The statements of this process still open on the connection's file (stepped and not yet reset or
// finished), by their text: each one holds the file's read lock.
QStringList statementsOpen(const QSqlDatabase& db);

// Whether another process writes the connection's file at once: the check a test makes while a
// window or a control waits for its operator. A failure names the file, the engine's words and the
// statements of this process still open on it.
::testing::AssertionResult writableAtOnce(const QSqlDatabase& db);
// The same for both of the program's databases, the main register and the reports database, where
// the program has them open.
::testing::AssertionResult databasesWritableAtOnce();
