#include "EffectiveUser.h"
#include "Fixture.h"
#include "NfsLocks.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileLockTest : public Fixture {};

// While `held` holds its lock, another opening is refused as another's and the file stays; once it
// lets go, the other takes it.
void expectHeldUntilReleased(platform::FileLock& held, const QString& lockPath) {
    platform::FileLock another;
    QString why;
    EXPECT_FALSE(another.take(lockPath, false, 0, &why));
    EXPECT_EQ(why.toStdString(), std::strerror(EWOULDBLOCK));
    EXPECT_TRUE(QFile::exists(lockPath));
    held.release();
    EXPECT_TRUE(another.take(lockPath, false, 0, &why)) << why.toStdString();
}

} // namespace

// On a folder shared over NFS an exclusive lock needs a file opened for writing. A lock file new or
// found there is locked as on a local folder, and one another holds is refused as another's. Where
// the server refuses every lock, a lock file made for a lock that could not be taken goes again,
// while one that was there stays.
TEST_F(FileLockTest, LocksOnAFolderSharedOverNfs) {
    if (const QString child = nfs::childCase(); !child.isEmpty()) {
        const QStringList parts = child.split(QLatin1Char('\n'));
        const QDir dir(parts.value(0));
        const bool taken = parts.value(1) == QLatin1String("1");
        std::printf("%s\n", nfs::probe(dir.path()).constData());
        const struct {
            const char* name;
            bool createNew;
        } files[] = {{"nuovo.lck", true}, {"mancante.lck", false}, {"esistente.lck", false}};
        for (const auto& f : files) {
            SCOPED_TRACE(f.name);
            const QString lockPath = dir.filePath(QLatin1String(f.name));
            platform::FileLock lock;
            QString why;
            const bool got = lock.take(lockPath, f.createNew, 0, &why);
            EXPECT_EQ(got, taken) << why.toStdString();
            if (!got) {
                EXPECT_FALSE(why.isEmpty());
                continue;
            }
            expectHeldUntilReleased(lock, lockPath);
        }
        std::printf("done\n");
        return;
    }
    const struct {
        const char* name;
        nfs::Server server;
        const char* left; // the lock files there after the child
    } cases[] = {
        {"server answering", nfs::Server::Answering, "esistente.lck, mancante.lck, nuovo.lck"},
        {"lock manager down", nfs::Server::LockManagerDown, "esistente.lck"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = path(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_TRUE(QDir().mkpath(dir));
        writeFile(QDir(dir).filePath("esistente.lck"), "another start's\n");
        const bool taken = c.server == nfs::Server::Answering;
        const nfs::ChildRun run = nfs::runChild(QStringLiteral("FileLockTest.LocksOnAFolderSharedOverNfs"),
                                                dir + QLatin1Char('\n') + (taken ? "1" : "0"), c.server);
        // The child's locks are the ones the case claims before anything else counts.
        ASSERT_TRUE(run.output.contains(nfs::probeLine(c.server) + '\n')) << run.output.toStdString();
        EXPECT_TRUE(run.ended && run.exitCode == 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("\ndone\n")) << run.output.toStdString();
        EXPECT_EQ(nfs::filesIn(dir), c.left);
        QFile found(QDir(dir).filePath("esistente.lck"));
        ASSERT_TRUE(found.open(QIODevice::ReadOnly));
        EXPECT_EQ(found.readAll(), "another start's\n");
    }
}

// A lock file made by a desk running as another user cannot be opened for writing here: it is
// opened for reading only and locked all the same on a local folder, and it stays while another
// opening's lock is refused.
TEST_F(FileLockTest, ALockFileNotOursToWriteIsLockedForReading) {
    const QString lockPath = path("altrui.lck");
    const QByteArray name = QFile::encodeName(lockPath);
    writeFile("altrui.lck", "");
    std::optional<EffectiveUser> user;
    if (::geteuid() == 0) {
        // Root writes any file: the lock is taken as another user, the file still root's.
        ASSERT_EQ(::chmod(name.constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0711), 0);
        user.emplace(kNobody);
        ASSERT_TRUE(user->ok());
    } else {
        ASSERT_EQ(::chmod(name.constData(), 0444), 0);
    }
    // The case is the one it claims: writing is refused.
    if (const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC); fd >= 0) {
        ::close(fd);
        GTEST_SKIP() << "this user may write every file: a lock file not ours to write cannot be made";
    }
    ASSERT_EQ(errno, EACCES);

    platform::FileLock held;
    QString why;
    EXPECT_TRUE(held.take(lockPath, false, 0, &why)) << why.toStdString();
    user.reset();
    expectHeldUntilReleased(held, lockPath);
}

// A lock file made here takes the permissions and the group of what it guards, whatever the umask: a
// file's own, or for a folder the folder's group with write access for it. Every desk that may write
// what is guarded may then lock it, on a share over NFS too, where a lock file it could open only for
// reading could not be locked: left behind by a kill, it stands in no desk's way.
TEST_F(FileLockTest, ALockFileMadeHereIsLockableByEveryDeskThatMayWriteWhatItGuards) {
    if (const QString child = nfs::childCase(); !child.isEmpty()) {
        const EffectiveUser nobody(kNobody);
        std::printf("%s\n", nfs::probe(QFileInfo(child).path()).constData());
        platform::FileLock lock;
        QString why;
        std::printf("%s\n", lock.take(child, false, 0, &why) ? "locked" : qPrintable("refused: " + why));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user and group need a test run as root";
    constexpr gid_t kGroup = kNobody; // the desks' group, nobody's own
    const struct {
        const char* name;
        bool folder; // the lock guards the folder (a making), or a file in it (the register)
    } cases[] = {{"a file", false}, {"a folder", true}};
    ::chmod(QFile::encodeName(folder.path()).constData(), 0711);
    const mode_t mask = ::umask(022);
    const auto restoreMask = qScopeGuard([mask] { ::umask(mask); }); // an assertion failing returns
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = path(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
        const QString guarded = c.folder ? dir : QDir(dir).filePath("registro.mdb");
        if (!c.folder) {
            writeFile(guarded, "the register");
            ASSERT_EQ(::chmod(QFile::encodeName(guarded).constData(), 0664), 0);
        }
        ASSERT_EQ(::chown(QFile::encodeName(guarded).constData(), static_cast<uid_t>(-1), kGroup), 0);
        const QString lockPath = QDir(dir).filePath("registro.mdb.lck");
        {
            platform::FileLock lock;
            QString why;
            ASSERT_TRUE(lock.take(lockPath, false, 0, &why, nullptr, guarded)) << why.toStdString();
        } // let go, the file left as a kill leaves it
        struct stat made {};
        ASSERT_EQ(::stat(QFile::encodeName(lockPath).constData(), &made), 0);
        EXPECT_EQ(made.st_mode & 0777, 0664u);
        EXPECT_EQ(made.st_gid, kGroup);

        const nfs::ChildRun run = nfs::runChild(
            QStringLiteral("FileLockTest.ALockFileMadeHereIsLockableByEveryDeskThatMayWriteWhatItGuards"),
            lockPath, nfs::Server::Answering);
        ASSERT_TRUE(run.output.contains(nfs::probeLine(nfs::Server::Answering) + '\n'))
            << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("\nlocked\n")) << run.output.toStdString();
    }
}

// A lock file's name taken by anything but a plain file (a link anyone who may write the folder put
// there, a pipe, a folder) is a failure at once, with its reason: the lock is never taken through it,
// nor waited for, and whatever the name leads to is left alone.
TEST_F(FileLockTest, ALockNameThatIsNoFileFailsAtOnce) {
    const QString lockPath = path("registro.mdb.lck");
    const QString target = path("appunti.txt");
    const QByteArray name = QFile::encodeName(lockPath);
    const struct {
        const char* name;
        std::function<bool()> plant;
        const char* reason;
    } cases[] = {
        {"link to a file", [&] { return QFile::link(target, lockPath); }, "collegamento simbolico"},
        {"link to nothing", [&] { return QFile::link(path("nessuno"), lockPath); }, "collegamento simbolico"},
        {"pipe", [&] { return ::mkfifo(name.constData(), 0644) == 0; }, "non è un file"},
        {"folder", [&] { return QDir().mkpath(lockPath); }, "una cartella"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(lockPath).removeRecursively();
        QFile::remove(lockPath);
        writeFile("appunti.txt", "notes");
        ASSERT_TRUE(c.plant());
        for (const bool createNew : {false, true}) {
            platform::FileLock lock;
            QString why;
            auto failure = platform::FileLock::Failure::None;
            // A wait that would outlast the test's time, were it waited.
            EXPECT_FALSE(lock.take(lockPath, createNew, 3600000, &why, &failure, target));
            EXPECT_EQ(failure, platform::FileLock::Failure::NotOpened);
            if (!createNew) {
                EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << why.toStdString();
            }
        }
        // The file a link leads to: as it was, and free.
        QFile notes(target);
        ASSERT_TRUE(notes.open(QIODevice::ReadWrite));
        EXPECT_EQ(notes.readAll(), QByteArray("notes"));
        EXPECT_EQ(::flock(notes.handle(), LOCK_EX | LOCK_NB), 0);
    }
}
