/*
 * Starts this test executable again as a child process running one test alone, with a variable set
 * in its environment, and reads what the child prints. All of the child's output builds up in one
 * buffer, which `line` searches for a whole line beginning with the given bytes, waiting for more
 * output as needed. `goOn` writes a newline that the child takes with `childToldToGoOn`, which
 * polls without waiting. `childSays` prints and flushes at once, so the parent sees each line as
 * soon as it is written. A child still running when its object goes is killed.
 */
#include "ChildDesk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

// The variable is set before `prepare` runs, so `prepare` can still change it; the child's
// standard error is thrown away.
ChildDesk::ChildDesk(const char* variable, const QString& value, const QString& test,
                     const std::function<void(QProcessEnvironment&)>& prepare) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(variable), value);
    if (prepare)
        prepare(env);
    m_process.setProcessEnvironment(env);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
}

ChildDesk::~ChildDesk() {
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

// A match counts only at the very start of the output or just after a newline, so bytes inside a
// line never match; the index returned is where the matching line begins.
qsizetype ChildDesk::lineAt(const QByteArray& start) const {
    if (m_output.startsWith(start))
        return 0;
    const qsizetype at = m_output.indexOf('\n' + start);
    return at < 0 ? -1 : at + 1;
}

bool ChildDesk::wrote(const QByteArray& start, int waitMs) {
    return !line(start, waitMs).isNull();
}

// The buffer is never cleared, so a line already found is found again on a later call. A line
// whose newline has not come yet is not returned; the loop waits for whatever time is left and
// gives up when that runs out or no more output can come.
QString ChildDesk::line(const QByteArray& start, int waitMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // What an event loop run meanwhile has taken in already, the child's end included.
        m_output += m_process.readAllStandardOutput();
        if (const qsizetype at = lineAt(start); at >= 0) {
            if (const qsizetype end = m_output.indexOf('\n', at); end >= 0)
                return QString::fromUtf8(m_output.mid(at, end - at));
        }
        const int left = waitMs - int(waited.elapsed());
        if (left <= 0 || !m_process.waitForReadyRead(left))
            return {};
    }
}

void ChildDesk::goOn() {
    m_process.write("\n");
}

void ChildDesk::kill() {
    m_process.kill();
    m_process.waitForFinished();
}

// A kill shows as a crash exit; the wait lasts at most 60 s.
bool ChildDesk::endedBySignal() {
    m_process.waitForFinished(60000);
    return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::CrashExit;
}

void childSays(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A zero timeout makes poll answer at once; when input is there, the whole line up to its newline
// is read away, so one `goOn` answers one check.
bool childToldToGoOn() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0)
        return false;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    }
    return true;
}
