#pragma once
// What the program asks of the operating system: its folder, a single-start lock, the locks of files
// several starts share, the version, how the memory it frees is kept, a file moved into place.
#include <QByteArray>
#include <QString>

namespace platform {

// The program's folder: where the settings file, the reports database, the templates, the sounds
// and the receipt header file live. The executable's folder unless --folder named another.
QString programFolder();
void setProgramFolder(const QString& folder);
// A path inside the program's folder, joined with the platform's separator.
QString programPath(const QString& fileName);

// The lock that keeps a second copy of the program from starting on the same program folder. It is
// an advisory lock on the lock file held by the open file itself: the system drops it when the
// process ends, however it ends, so a lock file left behind never blocks a start.
class SingleStartLock {
public:
    // CannotWrite: the lock file could not be made, or the one there opened for writing. NameTaken: a
    // link, or anything but a file, has the lock file's name. Refused: the file is open, but the system
    // refused to lock it (on a folder shared over the network, a lock service that does not answer).
    enum class Result { Acquired, HeldByAnother, CannotWrite, NameTaken, Refused };

    SingleStartLock();
    ~SingleStartLock();
    SingleStartLock(const SingleStartLock&) = delete;
    SingleStartLock& operator=(const SingleStartLock&) = delete;
    // `why`: the reason the file could not be written or opened (CannotWrite, NameTaken), in the
    // operator's words; the system's own words for a lock refused go to the log.
    Result acquire(const QString& lockFilePath, QString* why = nullptr);
    void release();

private:
    int m_fd = -1;
};

// The system's reason for a failure on a file, in the operator's words: a permission this user lacks,
// a full or read-only disk, a folder at the name, ...; the system's own words for a rare one.
QString systemReasonText(int error);

// Why a lock file could not be opened, from the system's error: a link or anything but a file at its
// name (a lock file is never followed as a link, nor opened as anything but a plain file), an opening
// and a creation that kept disagreeing, or the system's reason (systemReasonText).
QString lockFileFailureText(int error);

// An advisory lock on a lock file, as the single-start lock's, for files several starts may share:
// the system drops it when the process ends, however it ends. Whoever holds the lock may remove the
// file, so once the lock is taken the name must still lead to the file locked; otherwise the name is
// opened and locked again.
class FileLock {
public:
    // Why a lock was not taken.
    enum class Failure {
        None,
        HeldElsewhere, // another holds it, past the wait
        NotOpened,     // the file could not be made or opened
        Refused,       // the file is there and open, but the system refused to lock it
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Takes the lock, trying again for up to `waitMs` while another holds it. `createNew`: the file
    // must not be there yet. False when another holds it, the file cannot be opened or the lock is
    // refused, `why` saying so in the system's words and `failure` which of these it was; a file this
    // call made for a lock it could not take is removed again, one another holds or this call found
    // never is. Opened for reading and writing: on a folder shared over NFS an exclusive lock is
    // refused on a file opened for reading only. For reading only where writing is not allowed (a
    // lock file made by another desk's user, a read-only file system): a local lock holds all the same.
    // `guards`, when given, is what the lock guards: a file this call makes gets the permissions and
    // the group of that file, or, for a folder (or a file not there), the folder's group and write
    // access for it, so that every desk that may write what is guarded may lock it too.
    bool take(const QString& path, bool createNew, int waitMs, QString* why = nullptr,
              Failure* failure = nullptr, const QString& guards = QString());
    // Removes the lock file, still held, and lets the lock go.
    void removeAndRelease();
    void release();

private:
    int m_fd = -1;
    QByteArray m_path;
};

// The operating system's version record.
struct VersionRecord {
    int platformId = 2; // 2: the NT family
    int major = 0;
    int minor = 0;
    int build = 0;
    QString description;
};
VersionRecord systemVersion();

// Called first thing at the start. Memory the program frees stays with it for the next use rather
// than going back to the system at once: a report written to PDF takes and frees the same few
// hundred kilobytes at every page, and a season's sheet has thousands of pages; handed back and
// taken again, each page paid for fresh memory from the system. Up to 64 MB freed is kept, and
// blocks up to 32 MB come from the program's own heap.
void keepFreedMemory();
// Hands the memory the program has freed back to the system, wherever it lies in the heap: after a
// rare large piece of work (the register's large writes), whose blocks the desk does not need again.
void giveBackFreedMemory();

// Gives the file `from` the name `to` in one step, unless a file (or anything else) already has that
// name: an existing file is never replaced. Both names in the same folder. False when it did not
// happen, with the system's reason in `error`.
bool moveFileWithoutReplacing(const QString& from, const QString& to, QString* error = nullptr);

// Gives the file `from` the name `to` in one step, replacing what had that name. Both names in the
// same folder. False when it did not happen, with the system's reason in `why`.
bool replaceFile(const QString& from, const QString& to, QString* why);

// Copies the file `from` whole to `to`, replacing what was there only once the copy is complete and
// on the disk. Every byte is counted: a write cut short (a full disk) fails the copy and leaves `to`
// as it was. The copy is written into a file of its own beside `to` (copyTemporaryPath), made there
// and then without following a link, with the permissions and the group of `from`; it is synced, then
// renamed over `to`, which replaces a link at that name, never its target. A name this user may not
// replace (another user's file in a folder that protects it) fails, naming the file. False with the
// reason in `why`.
bool copyWholeFile(const QString& from, const QString& to, QString* why);

// What marks the file a copy is written into before it takes its name: "<to>.in-scrittura-" and 12
// hexadecimal digits, a form nobody gives a file of their own.
inline constexpr char kCopyTemporaryMark[] = ".in-scrittura-";
QString copyTemporaryPath(const QString& to);
// Whether the file name `fileName` is of that form for the file name `targetFileName` (names alone).
bool isCopyTemporaryOf(const QString& fileName, const QString& targetFileName);

// Whether the two files hold the same bytes; false when either cannot be read.
bool sameFileContent(const QString& a, const QString& b);

} // namespace platform
