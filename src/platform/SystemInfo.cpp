#include "SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QSaveFile>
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
#include <vector>

namespace platform {

namespace {

QString folder;

// How a lock file is opened: for reading and writing, or for reading only where writing is not
// allowed (a lock file made by a desk running as another user, EACCES; a read-only file system,
// EROFS). Writing is asked for first wherever it may be: where the locks are byte-range locks
// underneath, as on a folder shared over NFS, an exclusive lock on a file opened for reading only
// is refused (EBADF).
enum class Access { Write, WriteElseRead };

int openForLock(const char* path, int flags, Access access) {
    const int fd = ::open(path, O_RDWR | flags | O_CLOEXEC, 0644);
    if (fd >= 0 || access != Access::WriteElseRead || (errno != EACCES && errno != EROFS))
        return fd;
    return ::open(path, O_RDONLY | flags | O_CLOEXEC, 0644);
}

// Opens the lock file, made when missing (`createNew`: it must be missing). `made` says whether this
// opening made it: only then may a failure remove it. Without O_EXCL an opening cannot tell, so an
// existing file is opened as it is and a missing one made with O_EXCL; a file made by another start
// in between is opened again.
int openLockFile(const char* path, bool createNew, Access access, bool* made) {
    *made = false;
    for (;;) {
        if (!createNew) {
            const int fd = openForLock(path, 0, access);
            if (fd >= 0 || errno != ENOENT)
                return fd;
        }
        const int fd = openForLock(path, O_CREAT | O_EXCL, access);
        if (fd >= 0) {
            *made = true;
            return fd;
        }
        if (createNew || errno != EEXIST)
            return -1;
    }
}

// Gives a lock file just made the permissions and the group of what it guards (`guards`): a file's
// own, or for a folder (or a file not there, whose folder then counts) the folder's group with write
// access for it. The mode given to open() is cut by the umask, which would leave a lock file others
// of the group can open only for reading, and on NFS not lock. A setting the system refuses (a group
// this user is not in) leaves the file as made: a local lock holds all the same.
void shareLikeGuarded(int fd, const QByteArray& guards) {
    if (guards.isEmpty())
        return;
    struct stat guarded {};
    if (::stat(guards.constData(), &guarded) != 0 || !S_ISREG(guarded.st_mode)) {
        const QFileInfo info(QFile::decodeName(guards));
        const QByteArray folder =
            QFile::encodeName(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
        if (::stat(folder.constData(), &guarded) != 0)
            return;
        guarded.st_mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH;
    }
    [[maybe_unused]] const int group = ::fchown(fd, static_cast<uid_t>(-1), guarded.st_gid);
    [[maybe_unused]] const int mode = ::fchmod(fd, guarded.st_mode & 0666);
}

// Opens the lock file (made when missing, or only made: `createNew`) and takes its advisory lock
// without waiting: the descriptor, or -1 with the system's reason in `error` (EWOULDBLOCK: another
// holds the lock) and `opened` saying whether the file was open when it failed. A lock refused for
// another reason leaves no file this call made: a start that cannot lock on a folder would otherwise
// leave a lock file there at every try. One refused because another holds it leaves the file alone,
// as does any failure with a file this call found.
int openLocked(const QByteArray& path, bool createNew, Access access, int* error, bool* opened = nullptr,
               const QByteArray& guards = QByteArray()) {
    bool made = false;
    if (opened)
        *opened = false;
    const int fd = openLockFile(path.constData(), createNew, access, &made);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    if (opened)
        *opened = true;
    if (made)
        shareLikeGuarded(fd, guards);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno;
        // Only while the name still leads to the file made here: one made again under the name
        // meanwhile is another start's.
        struct stat held {};
        struct stat named {};
        if (made && *error != EWOULDBLOCK && ::fstat(fd, &held) == 0 &&
            ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            ::unlink(path.constData());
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
    // Written to: the holder's note goes in the file.
    const int fd = openLocked(QFile::encodeName(lockFilePath), false, Access::Write, &why);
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

bool FileLock::take(const QString& path, bool createNew, int waitMs, QString* why, Failure* failure,
                    const QString& guards) {
    release();
    if (failure)
        *failure = Failure::None;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray guarded = guards.isEmpty() ? QByteArray() : QFile::encodeName(guards);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int error = 0;
        bool opened = false;
        const int fd = openLocked(name, createNew, Access::WriteElseRead, &error, &opened, guarded);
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
            if (failure)
                *failure = error == EWOULDBLOCK ? Failure::HeldElsewhere
                           : opened             ? Failure::Refused
                                                : Failure::NotOpened;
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

void giveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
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

bool replaceFile(const QString& from, const QString& to, QString* why) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (why)
        *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool copyWholeFile(const QString& from, const QString& to, QString* why) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *why = source.errorString();
        return false;
    }
    QSaveFile target(to);
    target.setDirectWriteFallback(false);
    if (!target.open(QIODevice::WriteOnly)) {
        *why = target.errorString();
        return false;
    }
    for (;;) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty()) {
            if (source.error() == QFileDevice::NoError)
                break;
            *why = source.errorString();
            target.cancelWriting();
            return false;
        }
        if (target.write(chunk) != chunk.size()) {
            *why = target.error() != QFileDevice::NoError ? target.errorString()
                                                          : QString::fromLocal8Bit(std::strerror(ENOSPC));
            target.cancelWriting();
            return false;
        }
    }
    if (!target.commit()) {
        *why = target.errorString();
        return false;
    }
    return true;
}

bool sameFileContent(const QString& a, const QString& b) {
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !second.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || first.size() != second.size())
        return false;
    // Read into the same two buffers all along: a register is read whole.
    constexpr qint64 kChunk = 4 << 20;
    std::vector<char> one(kChunk);
    std::vector<char> other(kChunk);
    for (;;) {
        const qint64 read = first.read(one.data(), kChunk);
        if (read < 0 || second.read(other.data(), read) != read ||
            std::memcmp(one.data(), other.data(), static_cast<size_t>(read)) != 0)
            return false;
        if (read == 0)
            return second.read(other.data(), 1) == 0;
    }
}

} // namespace platform
