/*
 * Runs one test of this executable again in a child process with a flock shim preloaded. The case
 * is passed through an environment variable and, for a downed lock manager, a second variable the
 * shim reads. The child learns its case from childCase and reports how flock behaves in its folder
 * with probe; the parent compares that report with probeLine for the chosen server. runChild waits
 * up to two minutes, then kills the child, leaving ended false and exitCode -1.
 */
#include "NfsLocks.h"
#include "Preload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace nfs {

namespace {

const char* const kCaseVariable = "RIDEVO_CASO_NFS";
const char* const kRefusedVariable = "RIDEVO_NFS_BLOCCHI_RIFIUTATI"; // read by the shim

// What an exclusive lock without waiting gives on `path` opened with `access`.
QByteArray lockOutcome(const QString& path, int access) {
    // O_CREAT makes the probe file. It is closed and unlinked right after the lock attempt, so
    // probing leaves nothing for filesIn to find.
    const int fd = ::open(QFile::encodeName(path).constData(), access | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return QByteArray("not opened: ") + ::strerrorname_np(errno);
    const int result = ::flock(fd, LOCK_EX | LOCK_NB);
    // errno is saved at once, because close and unlink may overwrite it.
    const int error = errno;
    ::close(fd);
    ::unlink(QFile::encodeName(path).constData());
    return result == 0 ? QByteArray("locked") : QByteArray(::strerrorname_np(error));
}

QByteArray lineOf(const QByteArray& readOnly, const QByteArray& readWrite) {
    return "flock: read-only " + readOnly + ", read-write " + readWrite;
}

} // namespace

QString childCase() {
    return qEnvironmentVariable(kCaseVariable);
}

ChildRun runChild(const QString& test, const QString& caseText, Server server) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kCaseVariable), caseText);
    if (server == Server::LockManagerDown)
        env.insert(QLatin1String(kRefusedVariable), QStringLiteral("1"));
    else
        env.remove(QLatin1String(kRefusedVariable));
    preloadShim(env, QStringLiteral(NFS_FLOCK_SHIM));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    ChildRun run;
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    } else {
        run.ended = child.exitStatus() == QProcess::NormalExit;
        run.exitCode = child.exitCode();
    }
    run.output = child.readAll();
    return run;
}

QByteArray probe(const QString& dir) {
    return lineOf(lockOutcome(QDir(dir).filePath(QStringLiteral("probe-r")), O_RDONLY),
                  lockOutcome(QDir(dir).filePath(QStringLiteral("probe-rw")), O_RDWR));
}

std::string filesIn(const QString& dir) {
    return QDir(dir)
        .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)
        .join(QStringLiteral(", "))
        .toStdString();
}

QByteArray probeLine(Server server) {
    // With the server answering, a read-only file refuses an exclusive lock with EBADF while a
    // read-write one locks; with the lock manager down, both give ENOLCK.
    return server == Server::Answering ? lineOf("EBADF", "locked") : lineOf("ENOLCK", "ENOLCK");
}

} // namespace nfs
