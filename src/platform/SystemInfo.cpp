#include "SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString folder;

// Opens the file (made when missing) and takes its advisory lock without waiting: the descriptor, or
// -1 with the system's reason in `error` (EWOULDBLOCK: another holds the lock).
int openLocked(const QByteArray& path, int flags, int* error) {
    const int fd = ::open(path.constData(), flags | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString programFolder() {
    if (folder.isEmpty())
        return QCoreApplication::applicationDirPath();
    return folder;
}

void setProgramFolder(const QString& f) {
    folder = QDir(f).absolutePath();
}

QString programPath(const QString& fileName) {
    return QDir(programFolder()).filePath(fileName);
}

SingleStartLock::SingleStartLock() = default;
SingleStartLock::~SingleStartLock() {
    release();
}

SingleStartLock::Result SingleStartLock::acquire(const QString& lockFilePath) {
    release();
    int why = 0;
    const int fd = openLocked(QFile::encodeName(lockFilePath), O_RDWR, &why);
    if (fd < 0)
        return why == EWOULDBLOCK ? Result::HeldByAnother : Result::CannotWrite;
    // The holder's process id, for whoever looks at the file; the lock itself is what counts. Written
    // over the last holder's and then cut to its length: emptying the file first would free its block
    // and take a new one at every start.
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0) == pid.size()) {
        const int cut = ::ftruncate(fd, pid.size());
        Q_UNUSED(cut); // the lock holds without the note
    }
    m_fd = fd;
    return Result::Acquired;
}

void SingleStartLock::release() {
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

FileLock::~FileLock() {
    release();
}

bool FileLock::take(const QString& path, bool createNew, int waitMs, QString* why) {
    release();
    const QByteArray name = QFile::encodeName(path);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int error = 0;
        const int fd = openLocked(name, O_RDONLY | (createNew ? O_EXCL : 0), &error);
        if (fd >= 0) {
            struct stat held {};
            struct stat named {};
            if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                m_fd = fd;
                m_path = name;
                return true;
            }
            ::close(fd); // removed by its last holder meanwhile
            continue;
        }
        if (error != EWOULDBLOCK || waited.elapsed() >= waitMs) {
            if (why)
                *why = QString::fromLocal8Bit(std::strerror(error));
            return false;
        }
        QThread::msleep(10);
    }
}

void FileLock::removeAndRelease() {
    if (m_fd >= 0)
        ::unlink(m_path.constData());
    release();
}

void FileLock::release() {
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

VersionRecord systemVersion() {
    VersionRecord v;
    const auto os = QOperatingSystemVersion::current();
    v.platformId = 2;
    v.major = os.majorVersion() < 0 ? 0 : os.majorVersion();
    v.minor = os.minorVersion() < 0 ? 0 : os.minorVersion();
    v.build = os.microVersion() < 0 ? 0 : os.microVersion();
    v.description = QSysInfo::prettyProductName();
    return v;
}

void keepFreedMemory() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

bool moveFileWithoutReplacing(const QString& from, const QString& to, QString* error) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    // A file system that cannot rename without replacing still links without replacing: the link
    // fails when the name is taken, and the old name goes once the new one stands.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        result = ::link(source.constData(), target.constData());
        if (result == 0)
            ::unlink(source.constData());
    }
    if (result != 0 && error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return result == 0;
}

} // namespace platform
