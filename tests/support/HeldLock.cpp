/*
 * Plays another desk by running the HOLD_LOCK_PROGRAM helper as a child process on a database
 * file. HeldLock has the helper begin a transaction and keep it until it receives a newline on its
 * input. RepeatedWrites has it write on a schedule and counts what it reports, and runWriter runs
 * a single write and waits for the verdict. The child reports line by line on standard output
 * ("held", "still-held", "written", "refused ...", "longest ..."), and its error stream is
 * forwarded to the test's own. statementsOpen and the writableAtOnce checks use these helpers to
 * tell whether this process still holds a lock on a file.
 */
#include "HeldLock.h"
#include "common/Schema.h"

#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

HeldLock::HeldLock(const QString& databasePath, Kind kind) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(
        QStringLiteral(HOLD_LOCK_PROGRAM),
        {databasePath, kind == Exclusive ? QStringLiteral("EXCLUSIVE") : QStringLiteral("IMMEDIATE")});
    // Long waits end as soon as the line comes.
    while (m_process.waitForReadyRead(60000))
        if (m_process.canReadLine()) {
            m_held = m_process.readLine().trimmed() == "held";
            break;
        }
}

HeldLock::~HeldLock() {
    if (m_process.state() == QProcess::Running)
        release();
}

bool HeldLock::release() {
    if (m_process.state() != QProcess::Running)
        return false;
    // The newline tells the child to end its transaction, and closing the channel gives it end of
    // input.
    m_process.write("\n");
    m_process.closeWriteChannel();
    m_process.waitForFinished(60000);
    // This is true only if the start reported "held" and the child still held the lock when it was
    // told to stop.
    const bool all = m_held && m_process.readAllStandardOutput().contains("still-held");
    m_held = false;
    return all;
}

RepeatedWrites::RepeatedWrites(const QString& databasePath, int pauseMs, int waitMs) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(HOLD_LOCK_PROGRAM), {databasePath, QStringLiteral("WRITE-EVERY"),
                                                        QString::number(pauseMs), QString::number(waitMs)});
    m_process.waitForStarted(60000);
}

RepeatedWrites::~RepeatedWrites() {
    if (m_process.state() == QProcess::Running)
        stop();
}

void RepeatedWrites::readLines() {
    m_pending += m_process.readAllStandardOutput();
    // A trailing partial line stays in m_pending between calls, so a line split across reads is
    // counted once, when it is complete.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line.startsWith("written "))
            ++m_writes;
        else if (line.startsWith("refused ")) {
            // A refused write also counts in m_writes, as writes() promises.
            ++m_writes;
            ++m_refusals;
        } else if (line.startsWith("longest "))
            m_longest = line.mid(8).toLongLong();
    }
}

int RepeatedWrites::writes() {
    readLines();
    return m_writes;
}

bool RepeatedWrites::awaitWrites(int count, int waitMs) {
    // Long waits end as soon as the lines come.
    while (writes() < count && m_process.state() == QProcess::Running)
        if (!m_process.waitForReadyRead(waitMs))
            break;
    return writes() >= count;
}

int RepeatedWrites::refusals() {
    readLines();
    return m_refusals;
}

qint64 RepeatedWrites::stop() {
    if (m_process.state() == QProcess::Running) {
        m_process.write("\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(60000);
    }
    // Reading after the child has finished picks up its "longest" line; without that line the
    // result stays -1.
    readLines();
    return m_longest;
}

namespace {

bool runWriter(const QStringList& arguments, QString* why) {
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(HOLD_LOCK_PROGRAM), arguments);
    writer.closeWriteChannel();
    writer.waitForFinished(60000);
    const QString said = QString::fromUtf8(writer.readAllStandardOutput()).trimmed();
    // Success needs both the "written" answer and exit code 0.
    if (said == QLatin1String("written") && writer.exitCode() == 0)
        return true;
    if (why)
        *why = said.isEmpty() ? QStringLiteral("the writer said nothing") : said;
    return false;
}

} // namespace

bool anotherProcessWritesAtOnce(const QString& databasePath, QString* why) {
    return runWriter({databasePath, QStringLiteral("WRITE-NOW")}, why);
}

bool anotherProcessRunsAtOnce(const QString& databasePath, const QString& statements, QString* why) {
    return runWriter({databasePath, QStringLiteral("EXEC"), statements}, why);
}

QStringList statementsOpen(const QSqlDatabase& db) {
    QStringList open;
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    // The SQLite driver hands out its connection as a QVariant holding a sqlite3*. Any other
    // driver, or a closed connection, gives an empty list.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return open;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    // sqlite3_next_stmt walks every prepared statement of the connection; sqlite3_stmt_busy is
    // true for those stepped but not yet reset.
    for (sqlite3_stmt* s = sqlite3_next_stmt(connection, nullptr); s; s = sqlite3_next_stmt(connection, s))
        if (sqlite3_stmt_busy(s))
            open << QString::fromUtf8(sqlite3_sql(s));
    return open;
}

::testing::AssertionResult writableAtOnce(const QSqlDatabase& db) {
    QString why;
    if (anotherProcessWritesAtOnce(db.databaseName(), &why))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "another process could not write " << db.databaseName().toStdString() << " at once ("
           << why.toStdString() << "); still open here: ["
           << statementsOpen(db).join(QStringLiteral(" | ")).toStdString() << "]";
}

::testing::AssertionResult databasesWritableAtOnce() {
    for (const char* name : {common::kMainConnection, common::kReportsConnection}) {
        // Passing false makes database() return the connection without opening it; connections
        // that are not open are skipped, and the first failure is returned.
        const QSqlDatabase db = QSqlDatabase::database(QLatin1String(name), false);
        if (!db.isOpen())
            continue;
        if (::testing::AssertionResult writable = writableAtOnce(db); !writable)
            return writable;
    }
    return ::testing::AssertionSuccess();
}
