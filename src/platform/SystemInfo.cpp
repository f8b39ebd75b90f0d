#include "SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {
QString folder;
}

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
    const QByteArray path = QFile::encodeName(lockFilePath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Result::CannotWrite;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        return why == EWOULDBLOCK ? Result::HeldByAnother : Result::CannotWrite;
    }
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
