#include "EffectiveUser.h"
#include "RegisterJournals.h"
#include "app/DatabasePlace.h"
#include "app/LeftJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The files beside a register on a shared folder: what every start removes there and what it leaves,
// and the names other users of the folder may take before the program writes them.

namespace {

class BesideTheRegisterTest : public StartsOnARegister {};

const QString kRegister = QStringLiteral("RidevoRereruza.mdb");

} // namespace

// Every start removes what makings and settlings cut short left beside each database, each by the
// exact name the program gives it; whatever a person put there stays, the kept pair and the copies an
// operator made of it first.
TEST_F(BesideTheRegisterTest, TheSweepTakesOnlyWhatTheProgramWrote) {
    for (const auto& c : kBothDatabases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString db = databaseIn(dir, c.role);
        const QString data = QFileInfo(db).path();
        const QString d = QFileInfo(db).fileName();
        QStringList programs = {
            // The scratch pair, a copy half made (its kept pair whole), the copies' files of their own.
            d + ".prova-del-ripristino",
            d + ".prova-del-ripristino-journal",
            d + ".prima-del-ripristino.nuova",
            d + ".prima-del-ripristino.nuova-journal",
            d + ".prova-del-ripristino.in-scrittura-0123456789ab",
            d + ".prima-del-ripristino.nuova-journal.in-scrittura-ffffffffffff",
            d + ".prima-del-ripristino-journal.in-scrittura-a1b2c3d4e5f6",
            // The place's lock, which nobody holds.
            d + ".lck",
        };
        QStringList persons = {
            d,
            d + ".prima-del-ripristino",
            d + ".prima-del-ripristino-journal",
            d + ".prima-del-ripristino.bak",
            d + ".prima-del-ripristino-journal.bak",
            d + ".prima-del-ripristino (copia del 3 marzo)",
            d + ".prima-del-ripristino-14-12-2026",
            d + ".prima-del-ripristino.zip",
            d + ".prima-del-ripristino.backup",
            d + ".prima-del-ripristino.141226",
            d + ".prova-del-ripristino-da-guardare",
            d + ".prova-del-ripristino.in-scrittura-nota",
            // A month or a word a person adds, the shape of what the copies of earlier versions wrote
            // through (a dot and six letters or digits) and of an earlier version's making: nothing
            // shows which, so they stay whoever wrote them.
            d + ".prima-del-ripristino.Aprile",
            d + ".prima-del-ripristino.Backup",
            d + ".prima-del-ripristino.Marzo1",
            d + ".prima-del-ripristino-journal.Aprile",
            d + ".prova-del-ripristino.Giugno",
            d + ".prova-del-ripristino-journal.Maggio",
            d + ".prima-del-ripristino.nuova.Copia1",
            d + ".prima-del-ripristino.nuova-journal.Vecchi",
            d + ".prova-del-ripristino.AbCdEf",
            d + ".new",
            d + ".new-journal",
            d + ".new.lck",
            d + ".lck.vecchio",
            d + ".new-nota.txt",
            d + ".new-0123456789abc",
            QStringLiteral("appunti.txt"),
        };
        // The makings of a register cut short.
        const QStringList makings = {d + ".new-0123456789ab", d + ".new-0123456789ab-journal",
                                     d + ".new-0123456789ab-wal", d + ".new-0123456789ab-shm",
                                     d + ".new-0123456789ab.lck"};
        // Beside the reports database nothing is made that way: those names are a person's.
        (c.role == app::DatabaseRole::Main ? programs : persons) << makings;
        for (const QString& name : programs + persons)
            writeContent(QDir(data).filePath(name), name.toUtf8());

        app::sweepBeside(db, c.role);

        for (const QString& name : programs)
            EXPECT_FALSE(QFileInfo::exists(QDir(data).filePath(name))) << name.toStdString();
        for (const QString& name : persons)
            EXPECT_EQ(contentOf(QDir(data).filePath(name)), name.toUtf8()) << name.toStdString();
    }
}

namespace {

// The desk's user, and the group of the desks that share the register's folder; another user of that
// group (nobody) plants the links.
constexpr uid_t kDeskUser = 4242;
constexpr gid_t kDesksGroup = 4343;

// A process of its own, run as the user who plants links, putting a link at `name` to `target` again
// and again (taking away whatever has the name first, where the folder lets it) until it is stopped.
class Planter {
public:
    Planter(const QString& name, const QString& target) {
        const QByteArray link = QFile::encodeName(name);
        const QByteArray to = QFile::encodeName(target);
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        const EffectiveUser other(kNobody, kDesksGroup);
        for (;;) {
            ::unlink(link.constData());
            [[maybe_unused]] const int planted = ::symlink(to.constData(), link.constData());
            ::usleep(200);
        }
    }
    ~Planter() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    Planter(const Planter&) = delete;
    Planter& operator=(const Planter&) = delete;

private:
    pid_t m_pid = -1;
};

bool ownedBy(const QString& path, uid_t user, gid_t group, mode_t mode) {
    return ::chown(QFile::encodeName(path).constData(), user, group) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

// A register's folder is shared: every user of the desks' group may put any name there, a link to a
// file of the desk's user among them. No file the program makes, writes or removes beside a database
// is followed as a link: whatever is planted at a lock file's name, at the scratch pair's, at the copy
// being made or at the kept pair's, in a folder that keeps each user's names (1777) or not (2775),
// and planted again and again meanwhile, the link's target is never written; the start is over at
// once, the journal settled, or the reason said naming the file.
TEST_F(BesideTheRegisterTest, LinksPlantedBesideTheRegisterAreNeverFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the desk's user and the one who plants links need a test run as root";
    using Name = std::function<QString(const QString&)>;
    const Name lock = app::placeLockPath;
    const Name scratch = app::trialPath;
    const Name scratchJournal = [](const QString& db) { return app::journalPathOf(app::trialPath(db)); };
    const Name pending = app::pendingCopyPath;
    const Name pendingJournal = [](const QString& db) {
        return app::journalPathOf(app::pendingCopyPath(db));
    };
    const Name kept = app::journalCopyPath;
    const Name keptJournal = [](const QString& db) { return app::journalPathOf(app::journalCopyPath(db)); };
    const struct {
        const char* name;
        Name at;
        app::DatabaseRole role = app::DatabaseRole::Main;
        bool again = false;   // planted again and again while the desk starts
        bool nowhere = false; // a link to nothing
    } rows[] = {
        {"lock", lock},
        {"lock to nothing", lock, app::DatabaseRole::Main, false, true},
        {"scratch copy", scratch},
        {"scratch journal", scratchJournal},
        {"copy being made", pending},
        {"journal being made", pendingJournal},
        {"kept copy", kept},
        {"kept journal", keptJournal},
        {"reports database's lock", lock, app::DatabaseRole::Reports},
        {"reports database's scratch copy", scratch, app::DatabaseRole::Reports},
        {"scratch copy again and again", scratch, app::DatabaseRole::Main, true},
        {"copy being made again and again", pending, app::DatabaseRole::Main, true},
    };
    const struct {
        const char* name;
        mode_t mode;
    } folders[] = {{"1777", 01777}, {"2775", 02775}};
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0711), 0);
    for (const auto& f : folders) {
        for (const auto& r : rows) {
            if (r.again && f.mode == 01777)
                continue; // there nobody may take away the desk's names
            SCOPED_TRACE(std::string(f.name) + ", " + r.name);
            const QString dir = caseFolder(QStringLiteral("%1-%2")
                                               .arg(QLatin1String(f.name), QLatin1String(r.name))
                                               .replace(' ', '-')
                                               .remove('\''));
            ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0711), 0);
            const QString data = QDir(dir).filePath(QStringLiteral("dati"));
            const bool main = r.role == app::DatabaseRole::Main;
            const QString db =
                QDir(data).filePath(main ? kRegister : QStringLiteral("ReportsRidevoRereruza.mdb"));
            leaveOwnJournal(db, r.role);
            ASSERT_TRUE(ownedBy(data, 0, kDesksGroup, f.mode));
            ASSERT_TRUE(ownedBy(db, kDeskUser, kDesksGroup, 0664));
            ASSERT_TRUE(ownedBy(journalOf(db), kDeskUser, kDesksGroup, 0664));
            const QByteArray file = contentOf(db);
            const QByteArray journal = contentOf(journalOf(db));
            // The desk's user's own notes, in a folder of theirs the other user cannot even read.
            const QString own = QDir(dir).filePath(QStringLiteral("privato"));
            const QString notes = QDir(own).filePath(QStringLiteral("appunti.txt"));
            ASSERT_TRUE(QDir().mkpath(own));
            writeContent(notes, "the desk user's own notes");
            ASSERT_TRUE(ownedBy(own, kDeskUser, kDeskUser, 0700));
            ASSERT_TRUE(ownedBy(notes, kDeskUser, kDeskUser, 0600));

            const QString name = r.at(db);
            const QString target = r.nowhere ? QDir(own).filePath(QStringLiteral("nessuno")) : notes;
            {
                const EffectiveUser other(kNobody, kDesksGroup);
                ASSERT_TRUE(other.ok());
                ASSERT_EQ(
                    ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()), 0);
            }
            // The case it claims: the other user's link, which leads to the notes (or to nothing).
            struct stat planted {};
            ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &planted), 0);
            ASSERT_TRUE(S_ISLNK(planted.st_mode));
            ASSERT_EQ(planted.st_uid, kNobody);
            ASSERT_EQ(QFileInfo(name).exists(), !r.nowhere);

            app::JournalOutcome outcome;
            {
                std::optional<Planter> planter;
                if (r.again)
                    planter.emplace(name, notes);
                const EffectiveUser desk(kDeskUser, kDesksGroup);
                ASSERT_TRUE(desk.ok());
                app::sweepBeside(db, r.role);
                outcome = app::settleLeftJournal(db, r.role, app::kStartBusyTimeoutMs, 3000);
            }
            EXPECT_EQ(contentOf(notes), QByteArray("the desk user's own notes"));
            const QString copy = app::journalCopyPath(db);
            if (outcome.playedBack) {
                EXPECT_FALSE(outcome.refusal.has_value()) << outcome.refusal->toStdString();
                EXPECT_FALSE(QFileInfo::exists(journalOf(db)));
                EXPECT_EQ(integrityOf(db), "ok");
                if (!r.again) {
                    EXPECT_EQ(contentOf(copy), file);
                    EXPECT_EQ(contentOf(journalOf(copy)), journal);
                }
            } else if (outcome.remade) {
                // The reports database never waits: moved aside as found, the reason naming the file.
                EXPECT_TRUE(outcome.remadeBecause.contains(QDir::toNativeSeparators(name)))
                    << outcome.remadeBecause.toStdString();
                EXPECT_EQ(contentOf(copy), file);
                EXPECT_EQ(contentOf(journalOf(copy)), journal);
            } else {
                // Refused before the file was touched, the file the program could not use named.
                ASSERT_TRUE(outcome.refusal.has_value());
                if (!r.again) {
                    EXPECT_TRUE(outcome.refusal->contains(QDir::toNativeSeparators(name)))
                        << outcome.refusal->toStdString();
                }
                EXPECT_EQ(contentOf(db), file);
                EXPECT_EQ(contentOf(journalOf(db)), journal);
            }
            // Where the folder lets the desk take the other user's names over, nothing stands in its way.
            if (f.mode == 02775 && !r.again) {
                EXPECT_TRUE(outcome.playedBack);
            }
        }
    }
}

// Another user of the desks' group puts a folder where a settling writes a copy (the scratch pair's
// journal, the copy of the pair being made, its journal): nothing is undone, and the operator is told
// that a folder stands at that name, naming it, whatever the system's reason.
TEST_F(BesideTheRegisterTest, AFolderPlantedWhereACopyGoesIsNamed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the desk's user and the one who plants folders need a test run as root";
    using Name = std::function<QString(const QString&)>;
    const struct {
        const char* name;
        Name at;
        app::DatabaseRole role;
    } rows[] = {
        {"scratch journal", [](const QString& db) { return app::journalPathOf(app::trialPath(db)); },
         app::DatabaseRole::Main},
        {"copy being made", app::pendingCopyPath, app::DatabaseRole::Main},
        {"journal being made", [](const QString& db) { return app::journalPathOf(app::pendingCopyPath(db)); },
         app::DatabaseRole::Main},
        {"reports database's copy being made", app::pendingCopyPath, app::DatabaseRole::Reports},
    };
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0711), 0);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString dir = caseFolder(QString::fromLatin1(r.name).replace(' ', '-').remove('\''));
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0711), 0);
        const QString data = QDir(dir).filePath(QStringLiteral("dati"));
        const bool main = r.role == app::DatabaseRole::Main;
        const QString db =
            QDir(data).filePath(main ? kRegister : QStringLiteral("ReportsRidevoRereruza.mdb"));
        leaveOwnJournal(db, r.role);
        ASSERT_TRUE(ownedBy(data, 0, kDesksGroup, 01777));
        ASSERT_TRUE(ownedBy(db, kDeskUser, kDesksGroup, 0664));
        ASSERT_TRUE(ownedBy(journalOf(db), kDeskUser, kDesksGroup, 0664));
        const QByteArray file = contentOf(db);
        const QByteArray journal = contentOf(journalOf(db));
        const QString planted = r.at(db);
        {
            const EffectiveUser other(kNobody, kDesksGroup);
            ASSERT_TRUE(other.ok());
            ASSERT_EQ(::mkdir(QFile::encodeName(planted).constData(), 0755), 0);
        }
        app::JournalOutcome outcome;
        {
            const EffectiveUser desk(kDeskUser, kDesksGroup);
            ASSERT_TRUE(desk.ok());
            app::sweepBeside(db, r.role);
            outcome = app::settleLeftJournal(db, r.role, app::kStartBusyTimeoutMs, 3000);
        }
        const QString said =
            QStringLiteral("al posto del file %1 c'è una cartella").arg(QDir::toNativeSeparators(planted));
        EXPECT_TRUE(QFileInfo(planted).isDir());
        EXPECT_FALSE(outcome.playedBack);
        if (main) {
            ASSERT_TRUE(outcome.refusal.has_value());
            EXPECT_TRUE(outcome.refusal->contains(said)) << outcome.refusal->toStdString();
            EXPECT_EQ(contentOf(db), file);
            EXPECT_EQ(contentOf(journalOf(db)), journal);
        } else {
            // The reports database never waits: moved aside as found, the reason naming the folder.
            EXPECT_TRUE(outcome.remade);
            EXPECT_TRUE(outcome.remadeBecause.contains(said)) << outcome.remadeBecause.toStdString();
            EXPECT_EQ(contentOf(app::journalCopyPath(db)), file);
        }
    }
}
