#include "SystemInfo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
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

// A lock file is never followed as a link (anybody who may write the folder may put one at its name)
// and never waited on as a pipe: only a plain file opens (ELOOP for a link, EISDIR / ENXIO /
// EINVAL for anything else).
int openForLock(const char* path, int flags, Access access) {
    const int common = flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path, O_RDWR | common, 0644);
    if (fd < 0 && access == Access::WriteElseRead && (errno == EACCES || errno == EROFS))
        fd = ::open(path, O_RDONLY | common, 0644);
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// How often an opening and an exclusive creation may disagree (the one finding no file, the other
// one there) before the lock file counts as one that cannot be made: another start making and
// removing it in between is met once or twice, never for long.
constexpr int kDisagreements = 5;

// Opens the lock file, made when missing (`createNew`: it must be missing). `made` says whether this
// opening made it: only then may a failure remove it. Without O_EXCL an opening cannot tell, so an
// existing file is opened as it is and a missing one made with O_EXCL; a file made by another start
// in between is opened again, a few times at most (then EEXIST).
int openLockFile(const char* path, bool createNew, Access access, bool* made) {
    *made = false;
    for (int tries = 0; tries < kDisagreements; ++tries) {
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
    errno = EEXIST;
    return -1;
}

// The same file under the name and behind the descriptor: the name not a link to it, nor another
// file made under it since.
bool sameFile(int fd, const char* path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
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
        if (made && *error != EWOULDBLOCK && sameFile(fd, path.constData()))
            ::unlink(path.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether a lock file's opening failed because a link, or anything but a file, has its name.
bool nameTakenByOtherThanAFile(int error) {
    return error == ELOOP || error == EINVAL || error == ENXIO || error == EISDIR;
}

} // namespace

QString systemReasonText(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("questo utente non ne ha il permesso");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("il disco è pieno");
    case EROFS:
        return QStringLiteral("il disco è in sola lettura");
    case EIO:
        return QStringLiteral("il disco non ha letto o scritto i dati");
    case ENOENT:
        return QStringLiteral("il file, o la sua cartella, non c'è");
    case ENOTDIR:
        return QStringLiteral("una parte del percorso non è una cartella");
    case EISDIR:
        return QStringLiteral("al suo posto c'è una cartella");
    case ENAMETOOLONG:
        return QStringLiteral("il nome è troppo lungo");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString lockFileFailureText(int error) {
    switch (error) {
    case ELOOP:
        return QStringLiteral("al suo posto c'è un collegamento simbolico, che il programma non segue");
    case EINVAL:
    case ENXIO:
        return QStringLiteral("al suo posto c'è qualcosa che non è un file");
    case EEXIST:
        return QStringLiteral("il file continua a comparire e scomparire mentre il programma lo apre");
    case EWOULDBLOCK:
        return QString::fromLocal8Bit(std::strerror(error));
    default:
        return systemReasonText(error);
    }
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

SingleStartLock::Result SingleStartLock::acquire(const QString& lockFilePath, QString* why) {
    release();
    int error = 0;
    bool opened = false;
    // Written to: the holder's note goes in the file.
    const int fd = openLocked(QFile::encodeName(lockFilePath), false, Access::Write, &error, &opened);
    if (fd < 0) {
        if (error == EWOULDBLOCK)
            return Result::HeldByAnother;
        if (opened) {
            qWarning().noquote() << "single-start lock:" << lockFilePath
                                 << QString::fromLocal8Bit(std::strerror(error));
            return Result::Refused;
        }
        if (why)
            *why = lockFileFailureText(error);
        return nameTakenByOtherThanAFile(error) ? Result::NameTaken : Result::CannotWrite;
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
    int disagreements = 0;
    for (;;) {
        int error = 0;
        bool opened = false;
        const int fd = openLocked(name, createNew, Access::WriteElseRead, &error, &opened, guarded);
        if (fd >= 0) {
            if (sameFile(fd, name.constData())) {
                m_fd = fd;
                m_path = name;
                return true;
            }
            ::close(fd); // removed by its last holder meanwhile
            error = EEXIST;
            opened = false;
        }
        // Held by another: tried again while the wait lasts. Made and removed by other starts in
        // between: a few times, or while the wait lasts.
        const bool again = error == EWOULDBLOCK ? waited.elapsed() < waitMs
                           : error == EEXIST && !createNew
                               ? ++disagreements < kDisagreements || waited.elapsed() < waitMs
                               : false;
        if (!again) {
            if (why)
                *why = error == EEXIST && createNew ? QString::fromLocal8Bit(std::strerror(error))
                                                    : lockFileFailureText(error);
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

namespace {

// Why a rename did not happen, from the system's error, naming the file in the way (`path`): a folder
// at its name, a name this user may not take over (another user's file in a folder that protects it),
// or whatever else the system says of it.
QString renameFailureText(int error, const QString& path) {
    const QString name = QDir::toNativeSeparators(path);
    // A folder at the name, whichever reason the system gives first (another user's in a folder that
    // protects it, one not empty, or a file renamed over a folder).
    struct stat entry {};
    if (error == EISDIR || error == ENOTEMPTY ||
        (::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISDIR(entry.st_mode)))
        return QStringLiteral("al posto del file %1 c'è una cartella").arg(name);
    switch (error) {
    case EEXIST:
        return QStringLiteral("c'è già un file di nome %1").arg(name);
    case EPERM:
    case EACCES:
        return QStringLiteral("il file %1 è di un altro utente, in una cartella che lo protegge: questo "
                              "utente non lo può sostituire né spostare")
            .arg(name);
    default:
        return QStringLiteral("il file %1 non si è potuto scrivere: %2").arg(name, systemReasonText(error));
    }
}

// The name of a rename's two that the system refused to take over: the target when it is there.
QString refusedName(const QByteArray& from, const QByteArray& to) {
    struct stat entry {};
    return QFile::decodeName(::lstat(to.constData(), &entry) == 0 ? to : from);
}

} // namespace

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
    if (result != 0 && error) {
        const int failure = errno;
        *error = renameFailureText(failure, failure == EEXIST ? to : from);
    }
    return result == 0;
}

bool replaceFile(const QString& from, const QString& to, QString* why) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::rename(source.constData(), target.constData()) == 0)
        return true;
    if (why) {
        const int failure = errno;
        *why = renameFailureText(failure, refusedName(source, target));
    }
    return false;
}

QString copyTemporaryPath(const QString& to) {
    const quint64 mark = QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFFull;
    return to + QLatin1String(kCopyTemporaryMark) + QStringLiteral("%1").arg(mark, 12, 16, QLatin1Char('0'));
}

bool isCopyTemporaryOf(const QString& fileName, const QString& targetFileName) {
    const QString prefix = targetFileName + QLatin1String(kCopyTemporaryMark);
    if (fileName.size() != prefix.size() + 12 || !fileName.startsWith(prefix))
        return false;
    return std::all_of(fileName.cbegin() + prefix.size(), fileName.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

namespace {

// Writes the whole of `bytes` to `fd`, however the system splits the writes; false with errno set.
bool writeAll(int fd, const char* bytes, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

// The folder's own entries on the disk: a name just given stays given after a power cut.
void syncFolderOf(const QByteArray& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool copyWholeFile(const QString& from, const QString& to, QString* why) {
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // The copy being made named, the system's reason in words.
    const auto systemReason = [&to] {
        return QStringLiteral("il file %1 non si è potuto scrivere: %2")
            .arg(QDir::toNativeSeparators(to), systemReasonText(errno));
    };
    const auto unread = [&from](int error) {
        const QString file = QDir::toNativeSeparators(from);
        return error == 0 ? QStringLiteral("il file %1 non si è potuto leggere").arg(file)
                          : QStringLiteral("il file %1 non si è potuto leggere: %2")
                                .arg(file, systemReasonText(error));
    };
    // The file copied is opened as it is named, a link followed as everywhere else.
    QFile source(from);
    errno = 0;
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(unread(errno));
    struct stat like {};
    if (::fstat(source.handle(), &like) != 0)
        return fail(unread(errno));

    // A file of this copy's own, made here and now: never a link, never a file someone put there.
    QByteArray temporary;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 5; ++tries) {
        temporary = QFile::encodeName(copyTemporaryPath(to));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(systemReason());
    const auto forget = [&](const QString& reason) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return fail(reason);
    };
    // The permissions and the group of the file copied, as a lock file takes those of what it guards:
    // a copy of the register is for whoever may read the register. A group this user is not in is
    // refused, and the folder's stays.
    [[maybe_unused]] const int group = ::fchown(fd, static_cast<uid_t>(-1), like.st_gid);
    if (::fchmod(fd, like.st_mode & 0666) != 0)
        return forget(systemReason());

    // Read into one buffer all along: a register is copied whole.
    constexpr qint64 kChunk = 1 << 20;
    std::vector<char> chunk(kChunk);
    for (;;) {
        errno = 0;
        const qint64 read = source.read(chunk.data(), kChunk);
        if (read < 0)
            return forget(unread(errno));
        if (read == 0)
            break;
        if (!writeAll(fd, chunk.data(), read))
            return forget(systemReason());
    }
    if (::fsync(fd) != 0)
        return forget(systemReason());
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return forget(systemReason());

    // A rename replaces whatever has the name, a link included, never a link's target.
    const QByteArray target = QFile::encodeName(to);
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        return forget(renameFailureText(error, to));
    }
    syncFolderOf(target);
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
