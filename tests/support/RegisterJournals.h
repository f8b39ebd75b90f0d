#pragma once
// Registers and reports databases made for the tests of what the start does with a journal left
// beside a file, the journals that writes killed in a process of their own leave, and what the files
// hold afterwards, read without changing them.
#include "EffectiveUser.h"
#include "Fixture.h"
#include "app/DatabasePlace.h"
#include "app/FrmTrelossa.h"
#include "app/Startup.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/BusyWait.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A file's bytes (none when it cannot be read), and a file written whole.
QByteArray contentOf(const QString& file);
void writeContent(const QString& file, const QByteArray& bytes);
// The engine's journal beside a database.
QString journalOf(const QString& db);

// An empty database file of `pageSize` bytes a page, for the schema to be written into.
void makeEmptyWithPages(const QString& db, int pageSize);

// A register of `members` members with a payment each, written in `commits` units.
void makeRegister(const QString& db, int members, int commits, int pageSize = 0);

// A reports database with 3,000 rows in a work table that has an index.
void makeReports(const QString& db, int pageSize = 0);

// A write in a process of its own, killed before its commit, on a plain connection (another tool's,
// or an earlier build's): the statements run in one unit over a cache so small that their pages
// spill into the file, as a large write's do.
void killWriteMidway(const QString& db, const QStringList& statements, int cacheSize = 2);

// A change of the register's schema, as a migration makes: tables enough to split the schema's own
// pages, which adds cells to page 1, and their pages added to the file.
QStringList schemaChange();
quint32 changeCounterOf(const QByteArray& page1);

// Whether the engine takes the journal as one to play back (its header completed), and whether
// page 1 is among the pages it would play back.
bool hot(const QByteArray& journal);
bool holdsFirstPage(const QByteArray& journal);

// What the engine's full check says of the file.
QString integrityOf(const QString& db);

// What playing the journal back into the file gives, as the engine's full check finds it: played
// back on a scratch pair by a plain connection, the pair itself untouched.
std::optional<QString> afterPlayback(const QString& db, const QString& scratchFolder);

// The journal of a write another connection holds open, taken as it stands; the write is then
// rolled back. `cacheSize` 2 spills the pages (the journal's header is then complete).
QByteArray journalOfHeldWrite(const QString& db, const QStringList& statements, int cacheSize);
QStringList statementsOf(const std::vector<platform::Migration>& migrations);

// Rows counted on a read-only connection, which never plays a journal back; nothing when the file
// does not read.
std::optional<int> rowsOf(const QString& db, const QString& table);
bool connectionOpen(const char* name);

// A write of the program's kind that rewrites rows in place and then adds pages: every member renamed,
// then 300 transits of 600 characters added. Page 1 is journalled once its first page is added, after
// every member's page.
extern const QStringList kRenameAndAdd;

// The two databases a start looks at, as rows of a test's table.
struct DatabaseCase {
    const char* name;
    app::DatabaseRole role;
};
inline const DatabaseCase kBothDatabases[] = {{"register", app::DatabaseRole::Main},
                                              {"reports database", app::DatabaseRole::Reports}};

// Where the program's own write is stopped.
enum class Kill {
    BeforeCommit, // its statements run, the commit not yet asked for
    InCommit,     // the commit has written page 1 and stops at the first page it adds to the file
};

// The program's own write, an ordinary unit through the program's opening, in a process of its own
// that is killed as `when` says. Its cache holds five pages, yet the opening keeps every page it
// changes in memory until the commit: before it, the file is as it was. Inside the commit the process
// dies the way a power cut or a kill leaves it: no file may grow past the register's size, so the
// first page the commit adds to the file ends it (SIGXFSZ) after the pages it overwrites in place,
// page 1 first, are written.
void killProgramWrite(const QString& db, const QStringList& statements, Kill when);

// A database the cases share, made by `make` (given where to make it) once in the run, in a folder of
// its own that no case changes, and found again by its name: making a busy club's register or cutting
// its write short takes longer than anything a case then does with a copy of it.
QString madeOnce(const QString& name, const std::function<void(const QString&)>& make);
// A database made once (madeOnce) copied to `db`, with the journal beside it when it has one.
void copyMade(const QString& made, const QString& db);

// The database of `role` made with a journal of its own beside it, hot: the register (`members`
// members) with the program's write kRenameAndAdd killed inside its commit, the reports database with
// a spilling rewrite of its rows killed midway.
void leaveOwnJournal(const QString& db, app::DatabaseRole role, int members = 300);

// The register's journal of its own write `statements` cut short inside its commit, left beside the
// register as it was with another write committed since (its change counter one ahead): a journal
// that seems the file's, whose playback fails the full check.
void leaveJournalBehindALaterWrite(const QString& db, const QStringList& statements);

// In a process that is to be killed where it stands: the engine's syncs of the files it opens from now
// on return at once, having written nothing more. A killed process, unlike a power cut, loses nothing
// it handed to the system, so its files are left byte for byte as they would be, and it reaches the
// point where it is killed without waiting for the disk.
void skipDiskSyncs();

// Runs `write` in a process of its own, which dies of `signal` where it stands (SIGKILL: it kills
// itself), its unit of work still open.
template <class Write> void inKilledChild(Write write, int signal = SIGKILL) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        skipDiskSyncs();
        try {
            write();
        } catch (...) {
        }
        ::_exit(3); // not killed where it was meant to be
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), signal);
}

// The start run as an ordinary user, where a folder's permissions hold (tests may run as root): the
// tree made the user's, the process run as that user; `notTheirs`, when given, a file of the tree the
// user may not read.
class OrdinaryUser {
public:
    explicit OrdinaryUser(const QString& tree, const QString& testFolder, const QString& notTheirs = {}) {
        const QByteArray hidden = QFile::encodeName(notTheirs);
        if (::geteuid() != 0) {
            if (!notTheirs.isEmpty())
                m_ok = ::chmod(hidden.constData(), 0) == 0;
            return;
        }
        ::chmod(QFile::encodeName(testFolder).constData(), 0711);
        QDirIterator it(tree, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        m_ok = ::chown(QFile::encodeName(tree).constData(), kNobody, kNobody) == 0;
        while (it.hasNext())
            m_ok = ::chown(QFile::encodeName(it.next()).constData(), kNobody, kNobody) == 0 && m_ok;
        if (!notTheirs.isEmpty())
            m_ok = ::chown(hidden.constData(), 0, 0) == 0 && ::chmod(hidden.constData(), 0600) == 0 && m_ok;
        m_user.emplace(kNobody);
        m_ok = m_ok && m_user->ok();
    }
    bool ok() const { return m_ok; }

private:
    std::optional<EffectiveUser> m_user;
    bool m_ok = true;
};

// The program's waits for a database another process holds, shortened while it lives: the start's at
// each look at the register (3 s) and every opened database's (5 s), so that a case that needs the
// program to give up on such a database need not wait as long as the operator would.
class ShortWaits {
public:
    explicit ShortWaits(int milliseconds)
        : m_start(app::startBusyTimeoutMs()), m_databases(platform::databaseBusyTimeoutMs()) {
        app::setStartBusyTimeoutMs(milliseconds);
        platform::setDatabaseBusyTimeoutMs(milliseconds);
    }
    ~ShortWaits() {
        app::setStartBusyTimeoutMs(m_start);
        platform::setDatabaseBusyTimeoutMs(m_databases);
    }
    ShortWaits(const ShortWaits&) = delete;
    ShortWaits& operator=(const ShortWaits&) = delete;

private:
    int m_start;
    int m_databases;
};

// The starts of a test, each in a program folder of its own with its register in the folder "dati"
// (caseFolder), or again on the same folder (startAgain); the program's end does not end the test.
class StartsOnARegister : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        app::setEndProgramHandler([](int) {});
    }
    void TearDown() override {
        Fixture::TearDown();
        app::setEndProgramHandler(nullptr);
        app::releaseSingleStart();
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
        platform::closeDatabase(QString::fromLatin1(common::kReportsConnection));
        common::resetImpostazioniProgramma();
    }

    // A new start in a program folder of its own, with the register in its folder "dati".
    QString caseFolder(const QString& name) {
        TearDown();
        dialogs.clear();
        SetUp();
        const QString dir = path(name);
        EXPECT_TRUE(QDir().mkpath(QDir(dir).filePath(QStringLiteral("dati"))));
        platform::setProgramFolder(dir);
        writeContent(common::settingsFilePath(), "[Server]\nDirDB=" + QDir(dir).filePath("dati").toUtf8() +
                                                     "\n[Impostazioni]\nOnLine=Si\n");
        return dir;
    }

    // A start after the last one, on the same program folder.
    void startAgain(const QString& dir) {
        TearDown();
        dialogs.clear();
        SetUp();
        platform::setProgramFolder(dir);
    }

    // Where a start in `dir` (caseFolder) keeps the database of `role`.
    static QString databaseIn(const QString& dir, app::DatabaseRole role) {
        return role == app::DatabaseRole::Main
                   ? QDir(dir).filePath(QStringLiteral("dati/RidevoRereruza.mdb"))
                   : QDir(dir).filePath(QStringLiteral("ReportsRidevoRereruza.mdb"));
    }

    app::FrmTrelossa* load() { return platform::Forms::load<app::FrmTrelossa>(app::FrmTrelossa::kName); }
};
