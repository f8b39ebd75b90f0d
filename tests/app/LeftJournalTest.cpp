#include "app/LeftJournal.h"
#include "ChildDesk.h"
#include "EffectiveUser.h"
#include "Fixture.h"
#include "NfsLocks.h"
#include "Preload.h"
#include "RegisterJournals.h"
#include "Rows.h"
#include "app/DatabaseStart.h"
#include "app/FrmTrelossa.h"
#include "app/StartWait.h"
#include "app/Startup.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/Form24.h"
#include "platform/BusyWait.h"
#include "platform/Database.h"
#include "platform/DatabaseFiles.h"
#include "platform/IntegrityCheck.h"
#include "platform/SystemInfo.h"
#include "queries/SociInattivi.h"
#include "readers/StoricoTransiti.h"
#include "subscriptions/TipiAbbonamento.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using app::FrmTrelossa;
using platform::Answer;

// A write cut short leaves its journal beside the database; the start plays back only a journal
// that can be the file's, keeping a copy of both first, and refuses any other without changing
// either file.

namespace {

const QString kRegisterName = QStringLiteral("RidevoRereruza.mdb");
constexpr int kMembers = 3000;

// Each start in a program folder of its own, the register in its folder "dati".
class LeftJournalTest : public StartsOnARegister {};

// Whether `file` holds exactly `bytes`, read a piece at a time: a case that looks at a large file
// after each of many rows never holds another copy of it.
bool holdsExactly(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() != bytes.size())
        return false;
    char piece[1 << 16];
    for (qint64 at = 0; at < bytes.size();) {
        const qint64 read = f.read(piece, sizeof piece);
        if (read <= 0 || std::memcmp(piece, bytes.constData() + at, size_t(read)) != 0)
            return false;
        at += read;
    }
    return true;
}

// The register of kMembers members with a payment each, written in one unit.
QString plainRegister() {
    return madeOnce(QStringLiteral("registro"), [](const QString& db) { makeRegister(db, kMembers, 1); });
}

} // namespace

TEST_F(LeftJournalTest, OnlyAJournalThatCanBeTheFilesOwnIsPlayedBack) {
    enum class Left {
        KilledWrite,          // a spilling write on the register killed midway (page 1 journalled)
        KilledRewrite,        // the same, a write that rewrites pages in place and changes no page 1
        Creation,             // the journal of a database being made, copied beside the register
        OtherRegister,        // the journal of a write on another register
        OtherRegisterGrowing, // the same, on a register with as many writes behind it (same change counter)
        OtherRegisterRewrite, // the same, a write that rewrites pages in place and changes no page 1
        LargerPages,          // the same, from a register with 8 KB pages
        BackupOverCrash,      // a crash's journal, then the register copied back from an older backup
        HeaderNeverCompleted, // the journal of a write caught before its first sync
        ReadOnlyFolder,       // a write killed midway, in a folder the user cannot write
        UndoneMaking,         // the making in place of an empty file killed midway
        ReportsMaking,        // the reports database's making in place killed midway
        ReportsRewrite,       // a spilling write on the reports database killed midway, no page 1
        TornFirstPage,        // the program's write killed inside a commit that changed the schema, the
                              // power cut tearing page 1's write: its first sector kept the old bytes
        // A spilling write killed midway, its journal with a page size of 0 as engines before 3.5.8
        // wrote it (damage where no checksum looks: NoDamageWhereNoChecksumLooks...).
        NoPageSize,
    };
    enum class Then { PlayedBack, Refused, RefusedUnlocked, LeftAlone, Emptied, ReportsPlayedBack };
    using F = app::ForeignJournal;
    const struct {
        const char* name;
        Left left;
        Then then;
        F why;          // for Refused
        bool firstPage; // the journal holds page 1 (where it is the main register's)
    } cases[] = {
        {"spilling write killed midway", Left::KilledWrite, Then::PlayedBack, {}, true},
        // Nothing in it shows which file it was written on: the program's own writes never leave one.
        {"spilling rewrite killed midway", Left::KilledRewrite, Then::Refused, F::NoFirstPage, false},
        {"creation journal", Left::Creation, Then::Refused, F::Creation, false},
        {"another register's journal", Left::OtherRegister, Then::Refused, F::OtherVersion, true},
        // As many writes behind it as the register: the same change counter, another page 1.
        {"another register growing", Left::OtherRegisterGrowing, Then::Refused, F::OtherFirstPage, true},
        {"another register rewritten", Left::OtherRegisterRewrite, Then::Refused, F::NoFirstPage, false},
        {"larger pages", Left::LargerPages, Then::Refused, F::PageSize, true},
        // A later copy's journal, page 1 and all.
        {"backup over a crash", Left::BackupOverCrash, Then::Refused, F::OtherVersion, true},
        {"header never completed", Left::HeaderNeverCompleted, Then::LeftAlone, {}, false},
        {"read-only folder", Left::ReadOnlyFolder, Then::RefusedUnlocked, {}, true},
        {"undone making", Left::UndoneMaking, Then::Emptied, {}, true},
        {"reports making killed", Left::ReportsMaking, Then::ReportsPlayedBack, {}, false},
        {"reports rewrite killed", Left::ReportsRewrite, Then::ReportsPlayedBack, {}, false},
        // The file's own, or a copy's: the same change counter, another page 1. Only the journal puts
        // it back whole, so it is refused but never told to be taken away.
        {"page 1 torn", Left::TornFirstPage, Then::Refused, F::OtherFirstPage, true},
        {"no page size", Left::NoPageSize, Then::Refused, F::NoPageSize, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString data = QDir(dir).filePath(QStringLiteral("dati"));
        const QString db = QDir(data).filePath(kRegisterName);
        const QString reports = QDir(dir).filePath(QStringLiteral("ReportsRidevoRereruza.mdb"));
        const QString other = QDir(dir).filePath(QStringLiteral("altro.mdb"));
        // Writes that change page 1 (pages freed or taken are counted there) and one that rewrites
        // pages in place and leaves page 1 as it was until its commit.
        const QStringList spoil = {"UPDATE Anagrafica SET Cognome = hex(randomblob(40))",
                                   "DELETE FROM Pagamenti_1"};
        const QString grow =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO Transiti (Codice, NumeroBadge) SELECT i, hex(randomblob(20)) FROM n";
        const QString rewrite = "UPDATE Anagrafica SET Nome = 'Luigi'";

        if (c.left == Left::UndoneMaking) {
            // An empty file written first, then the schema in one unit.
            {
                QSqlDatabase plain =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("vuoto"));
                plain.setDatabaseName(db);
                ASSERT_TRUE(plain.open());
                platform::exec(plain, "CREATE TABLE primo (a)");
                platform::exec(plain, "DROP TABLE primo");
                plain.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("vuoto"));
            killWriteMidway(db, statementsOf(common::mainMigrations()));
        } else if (c.left == Left::BackupOverCrash) {
            makeRegister(db, kMembers, 3);
        } else if (c.left == Left::ReportsRewrite) {
            makeRegister(db, kMembers, 1);
            makeReports(reports);
        } else {
            makeRegister(db, kMembers, 1);
        }
        const QByteArray backup = contentOf(db);
        // Bytes of the journal changed in place, as damage on the disk changes them.
        const auto damage = [&](qsizetype at, QByteArray bytes) {
            QByteArray journal = contentOf(journalOf(db));
            journal.replace(at, bytes.size(), bytes);
            writeContent(journalOf(db), journal);
        };
        switch (c.left) {
        case Left::KilledWrite:
        case Left::ReadOnlyFolder:
            killWriteMidway(db, spoil);
            break;
        case Left::NoPageSize:
            killWriteMidway(db, spoil);
            damage(24, QByteArray(4, '\0'));
            break;
        case Left::KilledRewrite:
            killWriteMidway(db, {rewrite});
            break;
        case Left::Creation:
            writeContent(journalOf(db), journalOfHeldWrite(other, statementsOf(common::mainMigrations()), 2));
            break;
        case Left::OtherRegister:
            makeRegister(other, 500, 4); // its change counter ahead of the register's
            writeContent(journalOf(db), journalOfHeldWrite(other, spoil, 2));
            break;
        case Left::OtherRegisterGrowing:
            makeRegister(other, 500, 1);
            writeContent(journalOf(db), journalOfHeldWrite(other, {grow}, 2));
            break;
        case Left::OtherRegisterRewrite:
            makeRegister(other, 2000, 1);
            writeContent(journalOf(db), journalOfHeldWrite(other, {rewrite}, 2));
            break;
        case Left::LargerPages:
            makeRegister(other, 500, 1, 8192);
            writeContent(journalOf(db), journalOfHeldWrite(other, spoil, 2));
            break;
        case Left::BackupOverCrash: {
            {
                auto later = platform::openDatabase("dopo", db, common::mainMigrations());
                for (int i = 0; i < 5; ++i)
                    platform::exec(later, "UPDATE Anagrafica SET Nome = ? WHERE CodiceVisivo = ?",
                                   {"Luigi", i + 1});
            }
            platform::closeDatabase("dopo");
            killWriteMidway(db, spoil);
            writeContent(db, backup);
            break;
        }
        case Left::HeaderNeverCompleted:
            writeContent(journalOf(db),
                         journalOfHeldWrite(db, {"UPDATE Anagrafica SET Nome = 'x' WHERE Codice = 1"}, 2000));
            break;
        case Left::UndoneMaking:
            break;
        case Left::ReportsMaking:
            killWriteMidway(reports, statementsOf(common::reportsMigrations()));
            break;
        case Left::ReportsRewrite:
            killWriteMidway(reports, {"UPDATE ReportsIngressiAppoggio SET Nome = 'Luigi'"});
            break;
        case Left::TornFirstPage: {
            killProgramWrite(db, schemaChange(), Kill::InCommit);
            const auto page1 = platform::journalFirstPage(contentOf(journalOf(db)));
            ASSERT_TRUE(page1.has_value());
            QByteArray torn = contentOf(db);
            torn.replace(0, 512, page1->content.left(512));
            writeContent(db, torn);
            // The case it claims: the counter the journal's, page 1 another all the same.
            ASSERT_EQ(changeCounterOf(torn), changeCounterOf(page1->content));
            ASSERT_NE(torn.left(page1->content.size()), page1->content);
            break;
        }
        }
        const QString copy = app::journalCopyPath(db);
        const QString reportsCopy = app::journalCopyPath(reports);
        const QByteArray file = contentOf(db);
        const QByteArray journal = contentOf(journalOf(db));
        const QByteArray reportsFile = contentOf(reports);
        const QByteArray reportsJournal = contentOf(journalOf(reports));
        if (c.left != Left::HeaderNeverCompleted && c.left != Left::ReportsMaking &&
            c.left != Left::ReportsRewrite) {
            ASSERT_TRUE(hot(journal)); // a header the engine takes as complete
            EXPECT_EQ(holdsFirstPage(journal), c.firstPage);
        }
        if (c.left == Left::ReportsRewrite) {
            ASSERT_TRUE(hot(reportsJournal));
            ASSERT_FALSE(holdsFirstPage(reportsJournal));
        }

        switch (c.then) {
        case Then::PlayedBack:
            dialogs.expectMessage(app::rolledBackMessage(db, copy, app::DatabaseRole::Main));
            break;
        case Then::Refused:
            dialogs.expectMessage(
                app::unusableDatabaseMessage(db, app::foreignJournalReason(journalOf(db), c.why)));
            break;
        case Then::RefusedUnlocked:
            dialogs.expectMessage(app::unusableDatabaseMessage(
                db, app::unlockableJournalReason(journalOf(db), db + ".lck",
                                                 platform::FileLock::Failure::NotOpened,
                                                 QStringLiteral("questo utente non ne ha il permesso"))));
            break;
        case Then::Emptied:
            dialogs.expectMessage(app::unusableDatabaseMessage(db, app::emptiedRegisterReason(), copy));
            break;
        case Then::ReportsPlayedBack:
            dialogs.expectMessage(app::rolledBackMessage(reports, reportsCopy, app::DatabaseRole::Reports));
            break;
        case Then::LeftAlone:
            break;
        }
        if (c.left == Left::ReadOnlyFolder) {
            ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0555), 0);
            OrdinaryUser user(dir, folder.path());
            ASSERT_TRUE(user.ok());
            load();
        } else {
            load();
        }
        ::chmod(QFile::encodeName(data).constData(), 0755);
        EXPECT_EQ(dialogs.pending(), 0);
        const bool refused =
            c.then == Then::Refused || c.then == Then::RefusedUnlocked || c.then == Then::Emptied;
        EXPECT_EQ(connectionOpen(common::kMainConnection), !refused);

        if (c.then == Then::Refused || c.then == Then::RefusedUnlocked) {
            // Neither file touched, no copy made, no lock left; where the journal is certainly
            // another file's, every row is there once it is taken away.
            EXPECT_EQ(contentOf(db), file);
            EXPECT_EQ(contentOf(journalOf(db)), journal);
            EXPECT_FALSE(QFileInfo::exists(copy));
            EXPECT_FALSE(QFileInfo::exists(db + ".lck"));
            if (c.left == Left::TornFirstPage) {
                // Played back, the journal gives the file whole; taken away, it leaves it damaged.
                EXPECT_EQ(afterPlayback(db, dir), std::nullopt);
                QFile::remove(journalOf(db));
                EXPECT_NE(integrityOf(db), "ok");
            }
            if (c.left == Left::NoPageSize) {
                // Taken away as a certain advice would have it, the journal leaves the file half written.
                QFile::remove(journalOf(db));
                EXPECT_NE(integrityOf(db), "ok");
            }
            if (c.then == Then::RefusedUnlocked || !app::certainlyAnotherFiles(c.why))
                continue; // it may be the register's own: without it the file may be half-written
            QFile::remove(journalOf(db));
            EXPECT_EQ(rowsOf(db, "Anagrafica"), kMembers);
            EXPECT_EQ(rowsOf(db, "Pagamenti_1"), kMembers);
            continue;
        }
        if (c.then == Then::Emptied) {
            // Played back, so changed, and said so; not made into an empty register.
            EXPECT_FALSE(QFileInfo::exists(journalOf(db)));
            EXPECT_EQ(contentOf(copy), file);
            EXPECT_EQ(contentOf(journalOf(copy)), journal);
            EXPECT_EQ(rowsOf(db, "Anagrafica"), std::nullopt);
            continue;
        }
        // The register holds every row as before the write cut short.
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
        EXPECT_EQ(rowsOf(db, "Anagrafica"), kMembers);
        EXPECT_EQ(rowsOf(db, "Pagamenti_1"), kMembers);
        platform::ReadOnlyConnection check(QStringLiteral("verifica"), db);
        ASSERT_TRUE(check.open());
        EXPECT_EQ(platform::scalar(check.db(), "SELECT count(*) FROM Anagrafica WHERE Cognome LIKE 'Rossi %'")
                      .toInt(),
                  kMembers);
        if (c.then == Then::PlayedBack) {
            // The copy is the file and its journal as found.
            EXPECT_FALSE(QFileInfo::exists(journalOf(db)));
            EXPECT_EQ(contentOf(copy), file);
            EXPECT_EQ(contentOf(journalOf(copy)), journal);
        }
        if (c.then == Then::ReportsPlayedBack) {
            EXPECT_TRUE(connectionOpen(common::kReportsConnection));
            EXPECT_EQ(contentOf(reportsCopy), reportsFile);
            EXPECT_EQ(contentOf(journalOf(reportsCopy)), reportsJournal);
            EXPECT_FALSE(QFileInfo::exists(copy));
            if (c.left == Left::ReportsRewrite) {
                EXPECT_EQ(integrityOf(reports), "ok");
                EXPECT_EQ(
                    platform::scalar(QSqlDatabase::database(QLatin1String(common::kReportsConnection)),
                                     "SELECT count(*) FROM ReportsIngressiAppoggio WHERE Nome = 'Mario'")
                        .toInt(),
                    3000);
            }
        }
        if (c.then == Then::LeftAlone) {
            EXPECT_FALSE(QFileInfo::exists(copy));
        }
        if (c.then == Then::PlayedBack || c.then == Then::ReportsPlayedBack) {
            // Told once: the next start says nothing.
            startAgain(dir);
            load();
            EXPECT_TRUE(dialogs.messages().empty());
        }
    }
}

namespace {

const QStringList kLargeWrite = {
    "UPDATE Pagamenti_1 SET Cognome = Cognome || 'x'",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO Transiti (Codice, NumeroBadge) SELECT i, hex(randomblob(300)) FROM n",
};

} // namespace

// The program's own ordinary write keeps every page in memory until its commit, and the commit
// journals page 1 before it writes any page: killed before the commit, it leaves the file as it was
// and a journal the engine ignores; killed inside it, a journal holding page 1, which the start plays
// back. Damaged until page 1 is lost, that journal shows nothing of the file and is refused.
TEST_F(LeftJournalTest, TheProgramsOwnWriteLeavesAJournalThatShowsItsFile) {
    enum class Damage { None, FlippedByte, CutInHalf };
    enum class Then { LeftAlone, PlayedBack, Refused };
    const struct {
        const char* name;
        Kill when;
        Damage damage;
        Then then;
    } cases[] = {
        {"killed before its commit", Kill::BeforeCommit, Damage::None, Then::LeftAlone},
        {"killed inside its commit", Kill::InCommit, Damage::None, Then::PlayedBack},
        {"its journal with a byte flipped", Kill::InCommit, Damage::FlippedByte, Then::Refused},
        {"its journal cut in half", Kill::InCommit, Damage::CutInHalf, Then::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString db = QDir(dir).filePath(QStringLiteral("dati/") + kRegisterName);
        makeRegister(db, kMembers, 1);
        const QByteArray before = contentOf(db);
        killProgramWrite(db, kRenameAndAdd, c.when);
        QByteArray journal = contentOf(journalOf(db));
        if (c.when == Kill::BeforeCommit) {
            // Nothing reached the file, and the journal's header was never completed.
            ASSERT_FALSE(hot(journal));
            ASSERT_EQ(contentOf(db), before);
        } else {
            // The commit wrote page 1 and stopped part way: the file is half written.
            ASSERT_TRUE(hot(journal));
            const auto page1 = platform::journalFirstPage(journal);
            ASSERT_TRUE(page1.has_value());
            ASSERT_EQ(changeCounterOf(page1->content) + 1, changeCounterOf(contentOf(db)));
            ASSERT_NE(contentOf(db).left(before.size()), before);
            if (c.damage == Damage::FlippedByte) {
                // A byte of page 1's record the checksum counts: the engine stops at it.
                const qsizetype at = page1->offset + page1->content.size() - 200;
                journal[at] = static_cast<char>(journal[at] ^ 0x5A);
            } else if (c.damage == Damage::CutInHalf) {
                journal.truncate(journal.size() / 2);
            }
            writeContent(journalOf(db), journal);
            ASSERT_TRUE(hot(journal));
            ASSERT_EQ(holdsFirstPage(journal), c.damage == Damage::None);
        }
        const QByteArray file = contentOf(db);
        const QString copy = app::journalCopyPath(db);
        if (c.then == Then::PlayedBack)
            dialogs.expectMessage(app::rolledBackMessage(db, copy, app::DatabaseRole::Main));
        if (c.then == Then::Refused)
            dialogs.expectMessage(app::unusableDatabaseMessage(
                db, app::foreignJournalReason(journalOf(db), app::ForeignJournal::NoFirstPage)));
        load();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(connectionOpen(common::kMainConnection), c.then != Then::Refused);
        EXPECT_FALSE(QFileInfo::exists(db + ".prova-del-ripristino"));
        EXPECT_FALSE(QFileInfo::exists(db + ".lck"));
        if (c.then == Then::Refused) {
            EXPECT_EQ(contentOf(db), file);
            EXPECT_EQ(contentOf(journalOf(db)), journal);
            EXPECT_FALSE(QFileInfo::exists(copy));
            continue;
        }
        EXPECT_EQ(QFileInfo::exists(copy), c.then == Then::PlayedBack);
        if (c.then == Then::PlayedBack) {
            EXPECT_EQ(contentOf(copy), file);
            EXPECT_EQ(contentOf(journalOf(copy)), journal);
        }
        // Every row committed before the write is there, as it was, and nothing of the write.
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
        EXPECT_EQ(integrityOf(db), "ok");
        platform::ReadOnlyConnection check(QStringLiteral("verifica"), db);
        ASSERT_TRUE(check.open());
        EXPECT_EQ(
            platform::scalar(check.db(), "SELECT count(*) FROM Anagrafica WHERE Nome = 'Mario'").toInt(),
            kMembers);
        EXPECT_EQ(platform::scalar(check.db(), "SELECT count(*) FROM Transiti").toInt(), 0);
    }
}

namespace {

// The register of a busy club in small: besides the members and their payments, 20 passages each
// spread over the days, every other member confirmed as inactive, and every member's subscription of
// the type "Sala", written last.
void makeBusyRegister(const QString& db) {
    makeRegister(db, kMembers, 1);
    {
        auto made = platform::openDatabase("registro", db, common::mainMigrations());
        platform::exec(made,
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
                       "INSERT INTO Transiti (Data, Ora, Cognome, Nome, Codice, NumeroBadge, nota) "
                       "SELECT date('2024-01-01', '+' || (i / 1000) || ' days'), '08:00', 'Rossi', 'Mario', "
                       "i % ? + 1, printf('%04d', i % ? + 1), ' ' FROM n",
                       {kMembers * 20, kMembers, kMembers});
        platform::exec(made, QString::fromUtf8("INSERT INTO sociinattivi (Cognome, nome, codice, "
                                               "\"confermainattività\") SELECT Cognome, Nome, "
                                               "CodiceVisivo, CodiceVisivo % 2 FROM Anagrafica"));
        platform::exec(made, "INSERT INTO Abbonamenti (codiceabbonamento, NomeAbbonamento, QuotaMensile) "
                             "VALUES (1, 'Sala', 50)");
        platform::exec(made, "INSERT INTO AbbonamentiClienti (CodiceCliente, codiceabbonamento, "
                             "NomeAbbonamento, QuotaMensile) SELECT Codice, 1, 'Sala', 45 FROM Anagrafica");
    }
    platform::closeDatabase("registro");
}

// What a large write may take away or change: the rows of the tables it writes, and the
// subscriptions at the type's fee before its rewrite.
QList<std::optional<int>> tallyOf(const QString& db) {
    QList<std::optional<int>> rows;
    for (const char* table : {"Anagrafica", "Pagamenti_1", "Transiti", "sociinattivi"})
        rows << rowsOf(db, QString::fromLatin1(table));
    platform::ReadOnlyConnection c(QStringLiteral("quote"), db);
    rows << (c.open() ? std::optional<int>(platform::scalar(c.db(), "SELECT count(*) FROM AbbonamentiClienti "
                                                                    "WHERE QuotaMensile = 45")
                                               .toInt())
                      : std::nullopt);
    return rows;
}

// The file's indexes as sqlite_master holds them, with their root pages.
QStringList indexesOf(const QString& db) {
    platform::ReadOnlyConnection c(QStringLiteral("indici"), db);
    return c.open() ? testsupport::indexesOf(c.db(), true) : QStringList();
}

sqlite3* engineOf(const QSqlDatabase& c) {
    const QVariant handle = c.driver()->handle();
    return qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(handle.constData())
                                                       : nullptr;
}

// The program's large writes.
enum class LargeWrite { InactiveRemoval, HistoryDeletion, TypeRewrite };

// Where a large write is cut short.
enum class Cut {
    FirstPageInTheFile, // inside its statements, once the first page it changed has reached the file
    MakingIndexes,      // the passages' indexes it set aside being made again, the first one made
    BeforeCommit,       // every statement run, as its commit begins
    InCommit,           // its commit has written page 1 and stops at the first page past the journal's size
};

// The journal the kill at FirstPageInTheFile watches: its header is completed (synced) just before
// the first page is written into the file, and looked at between the engine's steps.
QByteArray watchedJournal;

// The large write run by the program's own function in a process of its own, through the program's
// opening over the smallest cache (so that its pages reach the file once a large write's cache of 16
// pages is full), killed as `cut` says.
void killLargeWrite(const QString& db, LargeWrite write, Cut cut) {
    watchedJournal = QFile::encodeName(journalOf(db));
    inKilledChild(
        [&] {
            const QSqlDatabase c =
                platform::openDatabase(QStringLiteral("banco"), db, common::mainMigrations());
            const QSqlDatabase reports =
                platform::openDatabase(QStringLiteral("banco-report"), db + ".report",
                                       common::reportsMigrations(), platform::Spill::WorkTables);
            platform::exec(c, QStringLiteral("PRAGMA cache_size = 1"));
            if (cut == Cut::FirstPageInTheFile) {
                sqlite3_progress_handler(
                    engineOf(c), 20,
                    [](void*) {
                        QFile journal(QFile::decodeName(watchedJournal));
                        if (journal.open(QIODevice::ReadOnly) && hot(journal.read(8)))
                            ::raise(SIGKILL);
                        return 0;
                    },
                    nullptr);
            } else if (cut == Cut::MakingIndexes) {
                sqlite3_trace_v2(
                    engineOf(c), SQLITE_TRACE_STMT,
                    [](unsigned, void*, void*, void* text) {
                        static int passagesIndexes = 0;
                        const QByteArray sql(static_cast<const char*>(text));
                        if (sql.startsWith("CREATE INDEX") && sql.contains("ON Transiti") &&
                            ++passagesIndexes == 2)
                            ::raise(SIGKILL);
                        return 0;
                    },
                    nullptr);
            } else {
                sqlite3_commit_hook(engineOf(c), cut == Cut::BeforeCommit ? +[](void*) {
                    ::raise(SIGKILL);
                    return 0;
                } : +[](void*) {
                    const qint64 pageSize = 4096;
                    const qint64 journal = QFileInfo(QFile::decodeName(watchedJournal)).size();
                    const qint64 limit = std::max(pageSize, (journal + pageSize - 1) / pageSize * pageSize);
                    const rlimit noCore{0, 0};
                    ::setrlimit(RLIMIT_CORE, &noCore);
                    std::signal(SIGXFSZ, SIG_DFL);
                    const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
                    ::setrlimit(RLIMIT_FSIZE, &size);
                    return 0;
                }, nullptr);
            }
            switch (write) {
            case LargeWrite::InactiveRemoval:
                queries::rimuoviSociInattivi(c);
                break;
            case LargeWrite::HistoryDeletion:
                readers::cancellaStoria(c, reports, {true, {}, {}});
                break;
            case LargeWrite::TypeRewrite:
                subscriptions::aggiornaAbbonamentiSoci(c, 1);
                break;
            }
        },
        cut == Cut::InCommit ? SIGXFSZ : SIGKILL);
}

// The busy register (makeBusyRegister), made once.
QString busyRegister() {
    return madeOnce(QStringLiteral("affollato"), makeBusyRegister);
}

// The busy register with its large write cut short as `cut` says (killLargeWrite), made once.
QString largeWriteCut(LargeWrite write, Cut cut) {
    return madeOnce(QStringLiteral("grande-%1-%2").arg(int(write)).arg(int(cut)), [&](const QString& db) {
        copyMade(busyRegister(), db);
        killLargeWrite(db, write, cut);
    });
}

} // namespace

// A large write of the program's lets its pages into the register before its commit, page 1
// journalled first: cut short at any point, it leaves a journal whose first page is the file's page 1
// as the write found it (the file's own, or the one before once the commit has written it), and a
// changed file. The next start plays it back, and every row and index is there as before the write,
// the indexes a removal set aside included.
TEST_F(LeftJournalTest, ALargeWriteCutShortIsPlayedBackWhole) {
    const struct {
        const char* name;
        LargeWrite write;
        Cut cut;
    } cases[] = {
        {"inactive removal at its first page in the file", LargeWrite::InactiveRemoval,
         Cut::FirstPageInTheFile},
        {"inactive removal while it makes its indexes again", LargeWrite::InactiveRemoval,
         Cut::MakingIndexes},
        {"inactive removal as its commit begins", LargeWrite::InactiveRemoval, Cut::BeforeCommit},
        {"history deletion as its commit begins", LargeWrite::HistoryDeletion, Cut::BeforeCommit},
        {"type rewrite at its first page in the file", LargeWrite::TypeRewrite, Cut::FirstPageInTheFile},
        {"type rewrite inside its commit", LargeWrite::TypeRewrite, Cut::InCommit},
    };
    const QByteArray before = contentOf(busyRegister());
    const auto tally = tallyOf(busyRegister());
    const QStringList indexes = indexesOf(busyRegister());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString db = QDir(dir).filePath(QStringLiteral("dati/") + kRegisterName);
        copyMade(largeWriteCut(c.write, c.cut), db);

        const QByteArray file = contentOf(db);
        const QByteArray journal = contentOf(journalOf(db));
        ASSERT_TRUE(hot(journal));
        const auto header = platform::readJournalHeader(journal);
        const auto page1 = platform::journalFirstPage(journal);
        ASSERT_TRUE(header.has_value());
        ASSERT_TRUE(page1.has_value());
        EXPECT_EQ(page1->offset, qint64(header->sectorSize) + 4); // the journal's first record
        EXPECT_NE(file, before);                                  // pages reached the file
        if (c.cut == Cut::InCommit)
            EXPECT_EQ(changeCounterOf(page1->content) + 1, changeCounterOf(file));
        else
            EXPECT_EQ(page1->content, file.left(page1->content.size()));

        dialogs.expectMessage(app::rolledBackMessage(db, app::journalCopyPath(db), app::DatabaseRole::Main));
        load();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_TRUE(connectionOpen(common::kMainConnection));
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
        EXPECT_EQ(integrityOf(db), "ok");
        EXPECT_EQ(tallyOf(db), tally);
        EXPECT_EQ(indexesOf(db), indexes);
    }
}

namespace {

// Where a write on the register is cut short, leaving the register's own journal.
enum class Cutting {
    OrdinaryBeforeCommit, // the program's ordinary write, its statements run (a journal never hot)
    OrdinaryInCommit,     // the same, its commit having written page 1 and part of the rest
    PlainSpillMidway,     // another tool's write on a plain connection, its pages spilling
    LargeAtFirstPage,     // the program's large write, once its first page has reached the file
    LargeMakingIndexes,   // the same, while it makes again the indexes it set aside
    LargeBeforeCommit,    // the same, every statement run, as its commit begins
    LargeInCommit,        // the same, its commit having written page 1
};

// A field of the journal no checksum covers, one bit of it changed as damage on the disk changes it.
enum class Field {
    None,
    Magic,            // the header's first bytes
    RecordCount,      // the header's count of records
    OriginalSize,     // the header's count of the file's pages before the write
    SectorSize,       // the header's sector size, made one that cannot be
    PageSize,         // the header's page size, made one that cannot be
    Nonce,            // the header's nonce, which every record's checksum adds
    MagicAndNonce,    // the header's first bytes and its nonce
    NonceAndPageSize, // the header's nonce and its page size
    MagicAndSector,   // the header's first bytes, and its sector size made another that can be
    HeaderGarbled,    // the header's bytes after the first garbled (the first kept: the journal stays hot)
    SectorGarbled,    // the same up to the first record: the header's whole sector
    BlockGarbled,     // the same over the journal's first disk block (4 KiB), reaching the first record
    GarbledChecksum,  // the header garbled (HeaderGarbled), and one bit of the first record's checksum
    GarbledPageZero,  // the header garbled, and the first record's page number made 0
    MagicAndPage,     // the header's first bytes, and the first 600 bytes of the first record's page garbled
    GarbledFirstPage, // the header garbled, and page 1's whole record
    PageNumber,       // page 1's record: its page number
    FirstBytes,       // page 1's record: the database header's first bytes
    ChangeCounter,    // page 1's record: the change counter
};

quint32 bigEndianAt(const QByteArray& bytes, qsizetype at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// Where page 1's record begins in a journal whose header may not be complete: the records from the
// sector the header gives on, up to the first of page 1; -1 when none is.
qsizetype firstPageRecord(const QByteArray& journal, qsizetype pageSize) {
    if (const auto page = platform::journalFirstPage(journal))
        return page->offset - 4;
    const qsizetype sector = bigEndianAt(journal, 20);
    for (qsizetype at = sector; at + pageSize + 8 <= journal.size(); at += pageSize + 8)
        if (bigEndianAt(journal, at) == 1)
            return at;
    return -1;
}

} // namespace

// Whether a journal is certainly another file's is decided only on what a checksum covers, or on a
// header that reads as no journal of this file however it was damaged: the register's own journal,
// left by a write cut short at each point it can be, one bit damaged in each field no checksum covers,
// a few of the header's fields damaged together, its header garbled but for its first byte, or that
// with its first record damaged too (page 1's in the large writes, a later one in the others) or page
// 1's own, never gets the advice to take it away. Where the start plays it back, the register is
// whole, every row as before the write; where it refuses it, neither file is touched.
TEST_F(LeftJournalTest, NoDamageWhereNoChecksumLooksMakesTheJournalCertainlyAnothers) {
    const Cutting cuttings[] = {Cutting::OrdinaryBeforeCommit, Cutting::OrdinaryInCommit,
                                Cutting::PlainSpillMidway,     Cutting::LargeAtFirstPage,
                                Cutting::LargeMakingIndexes,   Cutting::LargeBeforeCommit,
                                Cutting::LargeInCommit};
    const struct {
        const char* name;
        Field field;
    } fields[] = {
        {"nothing damaged", Field::None},
        {"the journal's first bytes", Field::Magic},
        {"its count of records", Field::RecordCount},
        {"its count of the file's pages", Field::OriginalSize},
        {"its sector size", Field::SectorSize},
        {"its page size", Field::PageSize},
        {"its nonce", Field::Nonce},
        {"its first bytes and its nonce", Field::MagicAndNonce},
        {"its nonce and its page size", Field::NonceAndPageSize},
        {"its first bytes and its sector size", Field::MagicAndSector},
        {"its bytes after the first garbled", Field::HeaderGarbled},
        {"its whole sector garbled after the first byte", Field::SectorGarbled},
        {"its first disk block garbled after the first byte", Field::BlockGarbled},
        {"its bytes after the first garbled, and one bit of the first record's checksum",
         Field::GarbledChecksum},
        {"its bytes after the first garbled, and the first record's page number 0", Field::GarbledPageZero},
        {"its first bytes, and 600 bytes of the first record's page garbled", Field::MagicAndPage},
        {"its bytes after the first garbled, and page 1's whole record", Field::GarbledFirstPage},
        {"page 1's number", Field::PageNumber},
        {"page 1's first bytes", Field::FirstBytes},
        {"page 1's change counter", Field::ChangeCounter},
    };
    const QString certain = QStringLiteral("non può essere di questo database");
    const QString takeItAway = QStringLiteral("va tolto");
    for (const Cutting cutting : cuttings) {
        SCOPED_TRACE(int(cutting));
        // The register before the write, and the file and the journal the write cut short left: each
        // made once in the run.
        const bool ordinary = cutting == Cutting::OrdinaryBeforeCommit ||
                              cutting == Cutting::OrdinaryInCommit || cutting == Cutting::PlainSpillMidway;
        const QString register_ = ordinary ? plainRegister() : busyRegister();
        const auto tally = tallyOf(register_);
        const QByteArray before = contentOf(register_);
        QString original;
        switch (cutting) {
        case Cutting::OrdinaryBeforeCommit:
        case Cutting::OrdinaryInCommit:
        case Cutting::PlainSpillMidway:
            original = madeOnce(QStringLiteral("taglio-%1").arg(int(cutting)), [&](const QString& db) {
                copyMade(register_, db);
                if (cutting == Cutting::PlainSpillMidway)
                    killWriteMidway(db, {"UPDATE Anagrafica SET Cognome = hex(randomblob(40))",
                                         "DELETE FROM Pagamenti_1"});
                else
                    killProgramWrite(db, kRenameAndAdd,
                                     cutting == Cutting::OrdinaryBeforeCommit ? Kill::BeforeCommit
                                                                              : Kill::InCommit);
            });
            break;
        case Cutting::LargeAtFirstPage:
            original = largeWriteCut(LargeWrite::InactiveRemoval, Cut::FirstPageInTheFile);
            break;
        case Cutting::LargeMakingIndexes:
            original = largeWriteCut(LargeWrite::InactiveRemoval, Cut::MakingIndexes);
            break;
        case Cutting::LargeBeforeCommit:
            original = largeWriteCut(LargeWrite::InactiveRemoval, Cut::BeforeCommit);
            break;
        case Cutting::LargeInCommit:
            original = largeWriteCut(LargeWrite::TypeRewrite, Cut::InCommit);
            break;
        }
        const QByteArray file = contentOf(original);
        const QByteArray journal = contentOf(journalOf(original));
        const qsizetype pageSize = platform::readDatabaseHeader(file)->pageSize;
        const qsizetype record = firstPageRecord(journal, pageSize);
        ASSERT_GE(record, 0); // every write here journals page 1
        // The first record begins a sector after the header's start.
        const qsizetype firstRecord = bigEndianAt(journal, 20);
        ASSERT_LE(firstRecord, record);
        ASSERT_GE(firstRecord, platform::kJournalHeaderBytes);
        // The file half written but before the ordinary write's commit: without its journal, the
        // register is not as before the write.
        if (cutting != Cutting::OrdinaryBeforeCommit) {
            ASSERT_TRUE(hot(journal));
            ASSERT_NE(file, before);
        } else {
            ASSERT_FALSE(hot(journal));
            ASSERT_EQ(file, before);
        }

        for (const auto& f : fields) {
            SCOPED_TRACE(f.name);
            // A folder of its own: the settling needs no program around it.
            const QString db =
                path(QStringLiteral("taglio-%1-%2/").arg(int(cutting)).arg(int(f.field)) + kRegisterName);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(db).path()));
            QByteArray damaged = journal;
            const auto flip = [&](qsizetype at, char bits) { damaged[at] = char(damaged[at] ^ bits); };
            // Every byte from `from` up to `end` changed, the same way at every run.
            const auto garble = [&](qsizetype from, qsizetype end) {
                QRandomGenerator bits(int(f.field));
                for (qsizetype at = from; at < end; ++at)
                    flip(at, char(1 + bits.bounded(255)));
            };
            // One disk block, the unit a disk loses or garbles whole.
            constexpr qsizetype kDiskBlock = 4096;
            switch (f.field) {
            case Field::None:
                break;
            case Field::Magic:
                flip(0, 0x01);
                break;
            case Field::RecordCount:
                flip(11, 0x01);
                break;
            case Field::OriginalSize:
                flip(19, 0x01);
                break;
            case Field::SectorSize:
                flip(23, 0x01);
                break;
            case Field::PageSize:
                flip(26, 0x01);
                break;
            case Field::Nonce:
                flip(15, 0x01);
                break;
            case Field::MagicAndNonce:
                flip(0, 0x01);
                flip(15, 0x01);
                break;
            case Field::NonceAndPageSize:
                flip(15, 0x01);
                flip(26, 0x01);
                break;
            case Field::MagicAndSector: {
                flip(0, 0x01);
                const quint32 other = firstRecord < 65536 ? quint32(firstRecord) * 2 : 32;
                for (int i = 0; i < 4; ++i)
                    damaged[20 + i] = char(other >> (24 - 8 * i));
                break;
            }
            case Field::HeaderGarbled:
                garble(1, platform::kJournalHeaderBytes);
                break;
            case Field::SectorGarbled:
                garble(1, firstRecord);
                break;
            case Field::BlockGarbled:
                garble(1, kDiskBlock);
                break;
            case Field::GarbledChecksum:
                garble(1, platform::kJournalHeaderBytes);
                flip(firstRecord + 4 + pageSize + 3, 0x01);
                break;
            case Field::GarbledPageZero:
                garble(1, platform::kJournalHeaderBytes);
                damaged.replace(firstRecord, 4, QByteArray(4, '\0'));
                break;
            case Field::MagicAndPage:
                flip(0, 0x01);
                garble(firstRecord + 4, firstRecord + 4 + 600);
                break;
            case Field::GarbledFirstPage:
                garble(1, platform::kJournalHeaderBytes);
                garble(record, record + pageSize + 8);
                break;
            case Field::PageNumber:
                flip(record + 3, 0x02);
                break;
            case Field::FirstBytes:
                flip(record + 4, 0x01); // "SQLite format 3" no more
                break;
            case Field::ChangeCounter:
                flip(record + 4 + 27, 0x04);
                break;
            }
            // The case it claims: page 1's record still passes its checksum, its page number aside.
            if (hot(journal) && f.field >= Field::FirstBytes) {
                const auto page = platform::journalFirstPage(damaged);
                ASSERT_TRUE(page.has_value());
                EXPECT_NE(page->content, journal.mid(record + 4, pageSize));
            }
            // The case it claims: a header damaged past reading as a journal's, or one whose nonce
            // fails every record as the engine reads it.
            if (hot(journal) && f.field >= Field::MagicAndNonce && f.field <= Field::GarbledFirstPage) {
                ASSERT_FALSE(platform::readJournalHeader(damaged).has_value());
            }
            // The case it claims: the damage reaches the first record, or page 1's, past the header's
            // sector; with the header put back, the engine's own reading stops before page 1.
            if (f.field == Field::BlockGarbled) {
                ASSERT_LT(firstRecord, kDiskBlock);
            }
            if (hot(journal) && f.field >= Field::GarbledChecksum && f.field <= Field::GarbledFirstPage) {
                QByteArray headerBack = damaged;
                headerBack.replace(0, firstRecord, journal.left(firstRecord));
                ASSERT_FALSE(platform::journalFirstPage(headerBack).has_value());
            }
            if (hot(journal) && f.field == Field::Nonce) {
                ASSERT_FALSE(holdsFirstPage(damaged));
            }
            writeContent(db, file);
            writeContent(journalOf(db), damaged);

            const app::JournalOutcome outcome =
                app::settleLeftJournal(db, app::DatabaseRole::Main, app::kStartBusyTimeoutMs, 3000);
            if (outcome.playedBack) {
                EXPECT_FALSE(outcome.refusal.has_value()) << outcome.refusal->toStdString();
                EXPECT_EQ(integrityOf(db), "ok");
                EXPECT_EQ(tallyOf(db), tally);
            } else if (outcome.refusal) {
                EXPECT_FALSE(outcome.refusal->contains(certain)) << outcome.refusal->toStdString();
                EXPECT_FALSE(outcome.refusal->contains(takeItAway)) << outcome.refusal->toStdString();
                // Refused as found, for a copy to be put back, or for whoever looks after the system.
                EXPECT_TRUE(holdsExactly(db, file));
                EXPECT_TRUE(holdsExactly(journalOf(db), damaged));
                if (outcome.refusal->contains(takeItAway)) {
                    // What taking it away, as told, would leave.
                    QFile::remove(journalOf(db));
                    EXPECT_EQ(integrityOf(db).toStdString(), "ok");
                }
            } else {
                // A journal the engine ignores, beside a file the write never reached.
                EXPECT_FALSE(hot(damaged));
                EXPECT_TRUE(holdsExactly(db, file));
                EXPECT_EQ(tallyOf(db), tally);
            }
        }
    }
}

// A write killed before its commit: the register keeps every page in memory until the commit,
// whether it is written through its own connection or attached to the reports database's, so it is
// left as it was, beside a journal the engine ignores; so is an ordinary write after a large one,
// committed or failed, and a large one inside an ordinary unit. A large write of the register, and
// the reports database (work tables only), put their pages into the file as they outgrow the cache,
// so that a write or a report over a club's whole history never holds them all in memory; the
// register's page 1 stays as it was.
TEST_F(LeftJournalTest, OnlyLargeWritesAndTheReportsDatabaseTakePagesBeforeTheCommit) {
    enum class Through {
        RegistersConnection,
        AttachedToTheReports,
        ReportsDatabase,
        LargeWrite,
        LargeWriteInsideAnOrdinaryUnit,
        AfterALargeWrite,
        AfterAFailedLargeWrite,
    };
    const struct {
        const char* name;
        Through through;
        bool spilled;
    } cases[] = {
        {"the register's connection", Through::RegistersConnection, false},
        {"the register attached to the reports connection", Through::AttachedToTheReports, false},
        {"the reports database", Through::ReportsDatabase, true},
        {"a large write of the register", Through::LargeWrite, true},
        {"a large write joining an ordinary unit", Through::LargeWriteInsideAnOrdinaryUnit, false},
        {"the register's connection after a large write", Through::AfterALargeWrite, false},
        {"the register's connection after a failed large write", Through::AfterAFailedLargeWrite, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString db = QDir(dir).filePath(QStringLiteral("dati/") + kRegisterName);
        const QString reports = QDir(dir).filePath(QStringLiteral("ReportsRidevoRereruza.mdb"));
        makeRegister(db, kMembers, 1);
        makeReports(reports);
        const QString written = c.through == Through::ReportsDatabase ? reports : db;
        const QByteArray before = contentOf(written);
        inKilledChild([&] {
            QSqlDatabase target;
            std::optional<platform::AttachedDatabase> attached;
            if (c.through == Through::AttachedToTheReports || c.through == Through::ReportsDatabase) {
                target = platform::openDatabase("banco", reports, common::reportsMigrations(),
                                                platform::Spill::WorkTables);
                if (c.through == Through::AttachedToTheReports)
                    attached.emplace(target, db, QStringLiteral("registro"));
            } else {
                target = platform::openDatabase("banco", db, common::mainMigrations());
            }
            // A cache so small that the pages would spill, in the file written (a large write's past
            // its cache of 16 pages).
            platform::exec(target, c.through == Through::AttachedToTheReports
                                       ? QStringLiteral("PRAGMA registro.cache_size = 1")
                                       : QStringLiteral("PRAGMA cache_size = 1"));
            if (c.through == Through::AfterALargeWrite || c.through == Through::AfterAFailedLargeWrite) {
                platform::Transaction large(target, platform::Transaction::Large);
                platform::exec(target, "UPDATE Anagrafica SET Cognome = 'Verdi'");
                if (c.through == Through::AfterALargeWrite)
                    large.commit();
                else
                    try {
                        platform::exec(target, "INSERT INTO Nessuna VALUES (1)");
                    } catch (const platform::DatabaseError&) {
                        // the unit goes unsaved
                    }
            }
            platform::Transaction unit(target, c.through == Through::LargeWrite
                                                   ? platform::Transaction::Large
                                                   : platform::Transaction::Deferred);
            std::optional<platform::Transaction> joining;
            if (c.through == Through::LargeWriteInsideAnOrdinaryUnit)
                joining.emplace(target, platform::Transaction::Large);
            if (c.through == Through::ReportsDatabase)
                platform::exec(target, "UPDATE ReportsIngressiAppoggio SET Nome = 'Luigi'");
            else
                platform::exec(target, c.through == Through::AttachedToTheReports
                                           ? "UPDATE registro.Anagrafica SET Nome = 'Luigi'"
                                           : "UPDATE Anagrafica SET Nome = 'Luigi'");
            ::raise(SIGKILL);
        });
        const QByteArray journal = contentOf(journalOf(written));
        ASSERT_FALSE(journal.isEmpty());
        const QByteArray file = contentOf(written);
        // A journal whose header was never completed: no page reached the file.
        EXPECT_EQ(hot(journal), c.spilled);
        if (c.through == Through::AfterALargeWrite) {
            // The large write's commit is in the file, and nothing of the write after it.
            platform::ReadOnlyConnection check(QStringLiteral("verifica"), db);
            ASSERT_TRUE(check.open());
            EXPECT_EQ(platform::scalar(check.db(), "SELECT count(*) FROM Anagrafica WHERE Cognome = 'Verdi' "
                                                   "AND Nome = 'Mario'")
                          .toInt(),
                      kMembers);
            continue;
        }
        EXPECT_EQ(file != before, c.spilled);
        if (c.through == Through::LargeWrite) {
            const auto page1 = platform::journalFirstPage(journal);
            ASSERT_TRUE(page1.has_value());
            EXPECT_EQ(page1->content, file.left(page1->content.size()));
            EXPECT_EQ(before.left(page1->content.size()), page1->content);
        }
    }
}

// A backup copied back over the register, the journal of a later version's write beside it: a write
// large enough to spill before its commit, on a plain connection, journals no page 1 until the commit.
// Played back, it would mix the later version's pages into the backup; it is refused, both files as
// found, and the backup is whole without it.
TEST_F(LeftJournalTest, AJournalWithoutItsFirstPageIsNeverPlayedBackIntoTheRegister) {
    enum class Later { PaymentsAhead, MembersRenamed };
    const struct {
        const char* name;
        Later later;
        int members;
    } cases[] = {
        {"payments ahead of the backup", Later::PaymentsAhead, 40},
        {"members renamed since the backup", Later::MembersRenamed, kMembers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString db = QDir(dir).filePath(QStringLiteral("dati/") + kRegisterName);
        makeRegister(db, c.members, 1);
        const QByteArray backup = contentOf(db);
        {
            auto later = platform::openDatabase("dopo", db, common::mainMigrations());
            if (c.later == Later::PaymentsAhead) {
                for (int i = 0; i < 5; ++i)
                    platform::exec(later,
                                   "INSERT INTO Pagamenti_1 (Codice, Cognome, Data, Importo) "
                                   "VALUES (?, 'Bianchi', '2024-03-02', 50)",
                                   {i + 1});
            } else {
                platform::exec(later, "UPDATE Anagrafica SET Nome = 'Maria'");
            }
        }
        platform::closeDatabase("dopo");
        if (c.later == Later::PaymentsAhead)
            killWriteMidway(db, kLargeWrite, 5);
        else
            killWriteMidway(db, {"UPDATE Anagrafica SET Nome = 'Paola'"}, 2);
        writeContent(db, backup);
        const QByteArray journal = contentOf(journalOf(db));
        // The hard case: a hot journal with no page 1, of a file as long as the backup.
        ASSERT_TRUE(hot(journal));
        ASSERT_FALSE(holdsFirstPage(journal));
        const auto header = platform::readJournalHeader(journal);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(qint64(header->originalPages) * header->pageSize, backup.size());
        if (c.later == Later::PaymentsAhead) {
            // Played back, the receipts' index loses the later payments' rows.
            EXPECT_TRUE(afterPlayback(db, dir).has_value());
        }

        dialogs.expectMessage(app::unusableDatabaseMessage(
            db, app::foreignJournalReason(journalOf(db), app::ForeignJournal::NoFirstPage)));
        load();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_FALSE(connectionOpen(common::kMainConnection));
        EXPECT_EQ(contentOf(db), backup);
        EXPECT_EQ(contentOf(journalOf(db)), journal);
        EXPECT_FALSE(QFileInfo::exists(app::journalCopyPath(db)));

        // The backup is whole without the journal.
        QFile::remove(journalOf(db));
        EXPECT_EQ(integrityOf(db), "ok");
        EXPECT_EQ(rowsOf(db, "Pagamenti_1"), c.members);
        platform::ReadOnlyConnection check(QStringLiteral("verifica"), db);
        ASSERT_TRUE(check.open());
        EXPECT_EQ(
            platform::scalar(check.db(), "SELECT count(*) FROM Anagrafica WHERE Nome = 'Mario'").toInt(),
            c.members);
    }
}

// A journal that passes every check of whose file it is can still put the file back damaged (here
// the register's own journal beside a copy one commit ahead). Played back first into a scratch copy,
// it fails the engine's full check: the register is refused with both files as found; the reports
// database, holding only work tables, is made again.
TEST_F(LeftJournalTest, APlaybackThatFailsTheFullCheckNeverReachesTheFile) {
    for (const auto& c : kBothDatabases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString register_ = QDir(dir).filePath(QStringLiteral("dati/") + kRegisterName);
        makeRegister(register_, kMembers, 1);
        const bool main = c.role == app::DatabaseRole::Main;
        const QString db = main ? register_ : QDir(dir).filePath(QStringLiteral("ReportsRidevoRereruza.mdb"));
        if (main) {
            leaveJournalBehindALaterWrite(db, kLargeWrite);
            const QByteArray journal = contentOf(journalOf(db));
            const auto page1 = platform::journalFirstPage(journal);
            ASSERT_TRUE(page1.has_value());
            ASSERT_EQ(changeCounterOf(page1->content) + 1, changeCounterOf(contentOf(db)));
        } else {
            // The reports database's backup, and the journal of a later version's spilling write
            // that rewrites its rows in place (no page 1), the later version's first rows deleted.
            makeReports(db);
            const QByteArray backup = contentOf(db);
            {
                auto later = platform::openDatabase("report", db, common::reportsMigrations());
                platform::exec(later, "DELETE FROM ReportsIngressiAppoggio WHERE CodiceCliente <= 20");
            }
            platform::closeDatabase("report");
            killWriteMidway(
                db, {"UPDATE ReportsIngressiAppoggio SET Cognome = 'Verdi' || substr(Cognome, 6)"}, 5);
            writeContent(db, backup);
            ASSERT_FALSE(holdsFirstPage(contentOf(journalOf(db))));
        }
        const QByteArray file = contentOf(db);
        const QByteArray journal = contentOf(journalOf(db));
        ASSERT_TRUE(hot(journal));
        const std::optional<QString> finding = afterPlayback(db, dir);
        ASSERT_TRUE(finding.has_value());

        // The copy an earlier start kept, and told the operator about.
        const QString copy = app::journalCopyPath(db);
        writeContent(copy, "an earlier settling's copy of the file");
        writeContent(journalOf(copy), "and of its journal");
        if (main)
            dialogs.expectMessage(
                app::unusableDatabaseMessage(db, app::failedCheckReason(journalOf(db), *finding)));
        else
            dialogs.expectMessage(
                app::remadeReportsMessage(db, app::failedCheckFinding(journalOf(db), *finding), copy, {}));
        load();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_FALSE(QFileInfo::exists(db + ".prova-del-ripristino"));
        EXPECT_FALSE(QFileInfo::exists(db + ".lck"));
        EXPECT_EQ(connectionOpen(common::kMainConnection), !main);
        EXPECT_TRUE(connectionOpen(common::kReportsConnection));
        if (main) {
            // Nothing was played back: the earlier copy stays as it was.
            EXPECT_EQ(contentOf(db), file);
            EXPECT_EQ(contentOf(journalOf(db)), journal);
            EXPECT_EQ(contentOf(copy), "an earlier settling's copy of the file");
            EXPECT_EQ(contentOf(journalOf(copy)), "and of its journal");
            continue;
        }
        // Made again, empty and whole; the pair as found kept.
        EXPECT_EQ(contentOf(copy), file);
        EXPECT_EQ(contentOf(journalOf(copy)), journal);
        EXPECT_FALSE(QFileInfo::exists(journalOf(db)));
        EXPECT_EQ(platform::scalar(QSqlDatabase::database(QLatin1String(common::kReportsConnection)),
                                   "SELECT count(*) FROM ReportsIngressiAppoggio")
                      .toInt(),
                  0);
        platform::closeDatabase(QString::fromLatin1(common::kReportsConnection));
        EXPECT_EQ(integrityOf(db), "ok");
    }
}

namespace {

// A desk's start settling a database's journal in a process of its own (the test run again with
// kSettleChild naming the file, the step to wait at, or -1, how long to wait for the lock, and whether
// the file is the reports database): it writes each step it is past on its output, waits at the step
// named for a line on its input, and ends writing the outcome: "esito <played back> <refusal>".
const char* const kSettleChild = "RIDEVO_RIPRISTINO_BANCO";

// A small club's register: enough for a journal with page 1 among the pages it plays back.
constexpr int kDeskMembers = 300;

class SettlingDesk : public ChildDesk {
public:
    SettlingDesk(const QString& db, int waitAt, int lockWaitMs,
                 app::DatabaseRole role = app::DatabaseRole::Main,
                 const std::function<void(QProcessEnvironment&)>& prepare = {})
        : ChildDesk(kSettleChild,
                    QStringLiteral("%1\n%2\n%3\n%4")
                        .arg(db)
                        .arg(waitAt)
                        .arg(lockWaitMs)
                        .arg(role == app::DatabaseRole::Reports ? 1 : 0),
                    QStringLiteral("LeftJournalTest.TwoDesksSettleOneJournal*"), prepare) {}
    bool past(app::SettleStep step, int waitMs = 60000) {
        return wrote("passo " + QByteArray::number(int(step)) + '\n', waitMs);
    }
    // The outcome line, once the desk has ended.
    QString outcome() { return line("esito "); }
};

} // namespace

// Two desks started together after a power cut find one journal beside the shared register: one
// settles it under the register's lock while the other waits, then finds it settled; a desk that
// waits past its time goes on without the register; a desk killed while it settles lets the other
// settle it whole.
TEST_F(LeftJournalTest, TwoDesksSettleOneJournalOneAtATime) {
    if (const QString child = qEnvironmentVariable(kSettleChild); !child.isEmpty()) {
        const QStringList parts = child.split(QLatin1Char('\n'));
        const int waitAt = parts.value(1).toInt();
        const app::JournalOutcome outcome = app::settleLeftJournal(
            parts.value(0),
            parts.value(3) == QLatin1String("1") ? app::DatabaseRole::Reports : app::DatabaseRole::Main,
            app::kStartBusyTimeoutMs, parts.value(2).toInt(), [waitAt](app::SettleStep step) {
                std::printf("passo %d\n", int(step));
                std::fflush(stdout);
                if (int(step) == waitAt) {
                    std::string line;
                    std::getline(std::cin, line);
                }
            });
        std::printf("esito %d %s\n", outcome.playedBack ? 1 : 0,
                    outcome.refusal.value_or(QString()).toUtf8().constData());
        std::fflush(stdout);
        return;
    }
    using S = app::SettleStep;
    enum class Second { Waits, GivesUp, SettlesAfterAKill };
    const struct {
        const char* name;
        Second second;
    } cases[] = {
        {"second desk waits", Second::Waits},
        {"second desk gives up", Second::GivesUp},
        {"first desk killed", Second::SettlesAfterAKill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString db = QDir(dir).filePath(QStringLiteral("dati/") + kRegisterName);
        makeRegister(db, kDeskMembers, 1);
        killProgramWrite(db, kRenameAndAdd, Kill::InCommit);
        const QByteArray file = contentOf(db);
        const QByteArray journal = contentOf(journalOf(db));
        ASSERT_TRUE(holdsFirstPage(journal));
        const QString copy = app::journalCopyPath(db);

        SettlingDesk first(db, int(S::Copied), 60000);
        ASSERT_TRUE(first.past(S::Copied));
        SettlingDesk second(db, -1, c.second == Second::GivesUp ? 300 : 60000);
        ASSERT_TRUE(second.past(S::Seen));
        if (c.second == Second::GivesUp) {
            EXPECT_EQ(second.outcome(), "esito 0 " + app::settledElsewhereReason(journalOf(db)));
            first.goOn();
            EXPECT_EQ(first.outcome(), "esito 1 ");
        } else {
            // The second desk waits for the lock while the first holds it.
            EXPECT_FALSE(second.past(S::Locked, 500));
            if (c.second == Second::Waits) {
                first.goOn();
                EXPECT_EQ(first.outcome(), "esito 1 ");
                // The journal settled meanwhile: nothing left to do.
                EXPECT_EQ(second.outcome(), "esito 0 ");
                EXPECT_FALSE(second.past(S::Locked, 0));
            } else {
                first.kill();
                EXPECT_EQ(second.outcome(), "esito 1 ");
            }
        }
        // Played back once, whole; the copy is the pair as found, never a torn one.
        EXPECT_FALSE(QFileInfo::exists(journalOf(db)));
        EXPECT_EQ(contentOf(copy), file);
        EXPECT_EQ(contentOf(journalOf(copy)), journal);
        EXPECT_FALSE(QFileInfo::exists(db + ".prova-del-ripristino"));
        EXPECT_FALSE(QFileInfo::exists(db + ".lck"));
        EXPECT_EQ(integrityOf(db), "ok");
        EXPECT_EQ(rowsOf(db, "Pagamenti_1"), kDeskMembers);
        EXPECT_EQ(rowsOf(db, "Transiti"), 0);
    }
}

// Beside the reports database, a journal the start would not play back (not a journal, another
// version's or another page size's, one it cannot read) never waits for a hand edit: the file and its
// journal are moved aside under the copy's names, in place of an earlier copy, and the database is
// made again, empty; the operator is told once why.
TEST_F(LeftJournalTest, AReportsDatabaseNeverWaitsForAHandEdit) {
    enum class Left { DamagedHeader, OtherVersion, OtherPageSize, Unreadable };
    using F = app::ForeignJournal;
    const struct {
        const char* name;
        Left left;
        F why;
    } cases[] = {
        // Its records read as the reports database's pages: it may be its own.
        {"header damaged", Left::DamagedHeader, F::DamagedHeader},
        {"another version's", Left::OtherVersion, F::OtherVersion},
        {"another page size", Left::OtherPageSize, F::PageSize},
        {"unreadable", Left::Unreadable, F::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-').remove('\''));
        const QString db = QDir(dir).filePath(QStringLiteral("dati/") + kRegisterName);
        const QString reports = QDir(dir).filePath(QStringLiteral("ReportsRidevoRereruza.mdb"));
        const QString other = QDir(dir).filePath(QStringLiteral("altro.mdb"));
        makeRegister(db, kMembers, 1);
        makeReports(reports);
        const QString rewrite = "UPDATE ReportsIngressiAppoggio SET Nome = 'Luigi'";
        // Pages freed: page 1 among those it journals.
        const QString freeing = "DELETE FROM ReportsIngressiAppoggio WHERE CodiceCliente <= 2000";
        switch (c.left) {
        case Left::DamagedHeader: {
            killWriteMidway(reports, {rewrite}, 5);
            QByteArray journal = contentOf(journalOf(reports));
            journal[0] = static_cast<char>(journal[0] ^ 0x5A);
            writeContent(journalOf(reports), journal);
            break;
        }
        case Left::OtherVersion:
            makeReports(other);
            {
                auto later = platform::openDatabase("dopo", other, common::reportsMigrations());
                platform::exec(later, "DELETE FROM ReportsIngressiAppoggio WHERE CodiceCliente <= 10");
            }
            platform::closeDatabase("dopo");
            writeContent(journalOf(reports), journalOfHeldWrite(other, {freeing}, 2));
            ASSERT_TRUE(holdsFirstPage(contentOf(journalOf(reports))));
            break;
        case Left::OtherPageSize:
            makeReports(other, 8192);
            writeContent(journalOf(reports), journalOfHeldWrite(other, {freeing}, 2));
            break;
        case Left::Unreadable:
            killWriteMidway(reports, {rewrite}, 5);
            break;
        }
        const QByteArray file = contentOf(reports);
        const QByteArray journal = contentOf(journalOf(reports));
        ASSERT_TRUE(hot(journal));
        const QString copy = app::journalCopyPath(reports);
        writeContent(copy, "an earlier settling's copy of the file");
        writeContent(journalOf(copy), "and of its journal");

        dialogs.expectMessage(app::remadeReportsMessage(
            reports, app::foreignJournalFinding(journalOf(reports), c.why), copy, QString()));
        if (c.left == Left::Unreadable) {
            OrdinaryUser user(dir, folder.path(), journalOf(reports));
            ASSERT_TRUE(user.ok());
            ASSERT_FALSE(QFile(journalOf(reports)).open(QIODevice::ReadOnly)); // the case it claims
            load();
        } else {
            load();
        }
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_TRUE(connectionOpen(common::kMainConnection));
        ASSERT_TRUE(connectionOpen(common::kReportsConnection));
        EXPECT_EQ(platform::scalar(QSqlDatabase::database(QLatin1String(common::kReportsConnection)),
                                   "SELECT count(*) FROM ReportsIngressiAppoggio")
                      .toInt(),
                  0);
        // The pair as found is the copy now; nothing else is left beside the database.
        EXPECT_EQ(contentOf(copy), file);
        EXPECT_EQ(contentOf(journalOf(copy)), journal);
        EXPECT_FALSE(QFileInfo::exists(journalOf(reports)));
        EXPECT_FALSE(QFileInfo::exists(app::trialPath(reports)));
        EXPECT_FALSE(QFileInfo::exists(reports + ".lck"));
        // Told once: the next start says nothing.
        startAgain(dir);
        load();
        EXPECT_TRUE(dialogs.messages().empty());
    }
}

namespace {

// Whether the wait window is on the screen with `text` under the busy cursor.
bool waitWindowSays(const QString& text) {
    const auto* window = platform::Forms::find<members::Form24>(QStringLiteral("Form24"));
    const QCursor* cursor = QApplication::overrideCursor();
    return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed() &&
           window->testo() == text && cursor && cursor->shape() == Qt::WaitCursor;
}

} // namespace

// A desk starting while another desk settles the journal beside the shared register, holding the
// lock while it copies, or holding the register itself while it plays the journal back on a slow
// share: the wait window says so under the busy cursor for as long as this desk waits, and the start
// then opens the register the other desk put back, with nothing to tell.
TEST_F(LeftJournalTest, AStartWaitsUnderTheWaitWindowForTheDeskThatSettles) {
    using S = app::SettleStep;
    enum class First { CopiesUnderTheLock, PlaysBackOnASlowShare };
    const struct {
        const char* name;
        First first;
    } cases[] = {
        {"holding the lock while it copies", First::CopiesUnderTheLock},
        {"playing the journal back on a slow share", First::PlaysBackOnASlowShare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString db = QDir(dir).filePath(QStringLiteral("dati/") + kRegisterName);
        makeRegister(db, kDeskMembers, 1);
        killProgramWrite(db, kRenameAndAdd, Kill::InCommit);
        const QString stopped = QDir(dir).filePath(QStringLiteral("ferma"));
        const QString released = QDir(dir).filePath(QStringLiteral("via"));
        std::optional<SettlingDesk> first;
        if (c.first == First::CopiesUnderTheLock) {
            first.emplace(db, int(S::Copied), 60000);
            ASSERT_TRUE(first->past(S::Copied));
        } else {
            first.emplace(db, -1, 60000, app::DatabaseRole::Main, [&](QProcessEnvironment& env) {
                env.insert(QStringLiteral("RIDEVO_SCRITTURE_TRATTENUTE"), QFileInfo(db).canonicalFilePath());
                env.insert(QStringLiteral("RIDEVO_SCRITTURE_FERME"), stopped);
                env.insert(QStringLiteral("RIDEVO_SCRITTURE_RILASCIATE"), released);
                preloadShim(env, QStringLiteral(HELD_WRITES_SHIM));
            });
            // Inside the playback into the register: the engine holds the file, the desk the lock.
            ASSERT_TRUE(first->past(S::Kept));
            ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(stopped); }, 60000));
            ASSERT_TRUE(QFileInfo::exists(journalOf(db)));
        }
        const auto letGo = [&] {
            if (c.first == First::CopiesUnderTheLock)
                first->goOn();
            else
                writeContent(released, "");
        };
        bool seen = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!waitWindowSays(app::waitingForDeskWaitText(app::DatabaseRole::Main)))
                return;
            watch.stop();
            seen = true;
            letGo();
        });
        watch.start();
        load();
        watch.stop();
        EXPECT_TRUE(seen);
        if (!seen)
            letGo();
        EXPECT_EQ(first->outcome(), "esito 1 ");
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_TRUE(connectionOpen(common::kMainConnection));
        EXPECT_FALSE(platform::Forms::isLoaded(QStringLiteral("Form24")));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
        EXPECT_FALSE(QFileInfo::exists(journalOf(db)));
        EXPECT_EQ(integrityOf(db), "ok");
        EXPECT_EQ(rowsOf(db, "Pagamenti_1"), kDeskMembers);
        EXPECT_EQ(rowsOf(db, "Transiti"), 0);
    }
}

namespace {

// Another desk's long write in a process of its own: its pages spilling into the register, its journal
// beside it, the register held until the test ends.
class LongWriteElsewhere {
public:
    explicit LongWriteElsewhere(const QString& db) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lunga"));
            c.setDatabaseName(db);
            c.open();
            QSqlQuery q(c);
            q.exec(QStringLiteral("PRAGMA cache_size = 2"));
            q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            q.exec(QStringLiteral("UPDATE Anagrafica SET Cognome = hex(randomblob(40))"));
            const char held = 'y';
            [[maybe_unused]] const auto written = ::write(ready[1], &held, 1);
            for (;;)
                ::pause();
        }
        char held = 0;
        m_held = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LongWriteElsewhere() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    LongWriteElsewhere(const LongWriteElsewhere&) = delete;
    LongWriteElsewhere& operator=(const LongWriteElsewhere&) = delete;
    bool held() const { return m_held; }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

} // namespace

// A start meeting another desk's long write, its journal beside the register: the wait window stays
// up, under the busy cursor, through every look at the register, the last one included, and goes only
// as the start says the register is busy. The window's coming and going is counted in looks that ran
// out, so that the verdict holds whatever the machine's speed; the looks are shortened.
TEST_F(LeftJournalTest, TheWaitWindowStaysUntilTheStartSaysTheRegisterIsBusy) {
    const ShortWaits shortLooks(300);
    const QString dir = caseFolder(QStringLiteral("occupato"));
    const QString db = QDir(dir).filePath(QStringLiteral("dati/") + kRegisterName);
    makeRegister(db, kMembers, 1);
    const LongWriteElsewhere other(db);
    ASSERT_TRUE(other.held());
    ASSERT_TRUE(app::journalBeside(db));
    const int before = platform::waitsRunOut();
    // The looks that had run out each time the wait window was shown or hidden.
    struct Comings : QObject {
        int before = 0;
        std::vector<std::pair<QEvent::Type, int>> seen;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && watched->isWidgetType() &&
                watched->objectName() == QLatin1String("Form24"))
                seen.emplace_back(e->type(), platform::waitsRunOut() - before);
            return false;
        }
    } comings;
    comings.before = before;
    qApp->installEventFilter(&comings);
    bool said = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { said = said || waitWindowSays(app::lookingWaitText(app::DatabaseRole::Main)); });
    int lookedWhenTold = -1;
    dialogs
        .expectMessage(app::unusableDatabaseMessage(
            db,
            QStringLiteral("il database è occupato da un'altra postazione, o da un altro programma, che vi "
                           "sta eseguendo un'operazione lunga (come la cancellazione dello storico dei "
                           "passaggi); riavviare il programma quando sarà finita")))
        .whileOpen([&] {
            lookedWhenTold = platform::waitsRunOut() - before;
            EXPECT_FALSE(platform::Forms::isLoaded(QStringLiteral("Form24")));
        });
    watch.start();
    load();
    watch.stop();
    qApp->removeEventFilter(&comings);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(said) << "the wait window never said it looks at the register, under the busy cursor";
    // Three looks, each one waiting for the register until it ran out; the window shown before the
    // first ran out and hidden only after the last, once: never a look without it.
    EXPECT_EQ(lookedWhenTold, 3);
    using Coming = std::pair<QEvent::Type, int>;
    EXPECT_EQ(comings.seen, (std::vector<Coming>{{QEvent::Show, 0}, {QEvent::Hide, 3}}));
}

// The start's own settling runs while the wait window stays up and its events are handled: at every
// step, the settling waits until the window has been looked at, which only the window's thread can
// do. The window says what is being done and goes before the box that tells the operator.
TEST_F(LeftJournalTest, TheWaitWindowStaysUpThroughEveryStepOfTheSettling) {
    using S = app::SettleStep;
    const QString dir = caseFolder(QStringLiteral("passi"));
    const QString db = QDir(dir).filePath(QStringLiteral("dati/") + kRegisterName);
    makeRegister(db, kDeskMembers, 1);
    killProgramWrite(db, kRenameAndAdd, Kill::InCommit);

    std::mutex mutex;
    std::condition_variable looked;
    std::optional<S> pending;
    app::setSettleObserver([&](S step) {
        std::unique_lock lock(mutex);
        pending = step;
        looked.wait(lock, [&] { return !pending; });
    });
    std::vector<std::pair<S, QString>> seen;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::lock_guard lock(mutex);
        if (!pending)
            return;
        const auto* window = platform::Forms::find<members::Form24>(QStringLiteral("Form24"));
        const QString text = window ? window->testo() : QString();
        seen.emplace_back(*pending, waitWindowSays(text) ? text : QStringLiteral("(nessuna finestra)"));
        pending.reset();
        looked.notify_all();
    });
    dialogs.expectMessage(app::rolledBackMessage(db, app::journalCopyPath(db), app::DatabaseRole::Main))
        .whileOpen([] { EXPECT_FALSE(platform::Forms::isLoaded(QStringLiteral("Form24"))); });
    watch.start();
    load();
    watch.stop();
    app::setSettleObserver(nullptr);
    EXPECT_EQ(dialogs.pending(), 0);

    const QString looking = app::lookingWaitText(app::DatabaseRole::Main);
    const QString settling = app::settlingWaitText(app::DatabaseRole::Main);
    const std::vector<std::pair<S, QString>> expected = {
        {S::Seen, looking},   {S::Locked, looking}, {S::Copied, settling},
        {S::Tried, settling}, {S::Kept, settling},  {S::PlayedBack, settling},
    };
    EXPECT_EQ(seen, expected);
}

// A settling killed after it played the journal back into the file leaves its scratch pair and its
// lock; on a share without unnamed temporary files, the temporary files of the copies it was writing
// too. The next start removes them, for the register and the reports database alike, keeping the copy
// it told the operator about; while another start holds the lock they stay.
TEST_F(LeftJournalTest, WhatASettlingCutShortLeftGoesAtTheNextStart) {
    using S = app::SettleStep;
    for (const auto& c : kBothDatabases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString db = QDir(dir).filePath(QStringLiteral("dati/") + kRegisterName);
        const QString reports = QDir(dir).filePath(QStringLiteral("ReportsRidevoRereruza.mdb"));
        makeRegister(db, kDeskMembers, 1);
        makeReports(reports);
        const bool main = c.role == app::DatabaseRole::Main;
        const QString target = main ? db : reports;
        if (main)
            killProgramWrite(db, kRenameAndAdd, Kill::InCommit);
        else
            killWriteMidway(reports, {"UPDATE ReportsIngressiAppoggio SET Nome = 'Luigi'"}, 5);
        {
            SettlingDesk desk(target, int(S::PlayedBack), 60000, c.role);
            ASSERT_TRUE(desk.past(S::PlayedBack));
            desk.kill();
        }
        const QString copy = app::journalCopyPath(target);
        const QString trial = app::trialPath(target);
        ASSERT_TRUE(QFileInfo::exists(trial));
        ASSERT_TRUE(QFileInfo::exists(target + ".lck"));
        ASSERT_FALSE(QFileInfo::exists(journalOf(target)));
        const QByteArray keptFile = contentOf(copy);
        const QByteArray keptJournal = contentOf(journalOf(copy));
        ASSERT_FALSE(keptJournal.isEmpty());
        QStringList left = {trial, target + ".lck"};
        for (const QString& name :
             {copy + ".nuova.in-scrittura-0123456789ab", journalOf(copy) + ".in-scrittura-a1b2c3d4e5f6",
              trial + ".in-scrittura-ffffffffffff", journalOf(trial) + ".in-scrittura-000000000001",
              copy + ".nuova", journalOf(copy + ".nuova")}) {
            writeContent(name, "a copy cut short");
            left << name;
        }
        {
            platform::FileLock held;
            ASSERT_TRUE(held.take(target + ".lck", false, 0));
            app::sweepBeside(target, c.role);
            for (const QString& name : left)
                EXPECT_TRUE(QFileInfo::exists(name)) << name.toStdString();
        }

        load();
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_TRUE(connectionOpen(main ? common::kMainConnection : common::kReportsConnection));
        for (const QString& name : left)
            EXPECT_FALSE(QFileInfo::exists(name)) << name.toStdString();
        EXPECT_EQ(contentOf(copy), keptFile);
        EXPECT_EQ(contentOf(journalOf(copy)), keptJournal);
    }
}

// On a share over NFS, a lock file another user's desk made with no write access for this one (an
// earlier version's, say) cannot be locked here: the settling is refused in words an operator reads,
// and neither file is changed.
TEST_F(LeftJournalTest, ALockFileThisDeskCannotLockOnAShareIsToldPlainly) {
    if (const QString child = nfs::childCase(); !child.isEmpty()) {
        const EffectiveUser nobody(kNobody);
        std::printf("%s\n", nfs::probe(QFileInfo(child).path()).constData());
        const app::JournalOutcome outcome = app::settleLeftJournal(child, app::DatabaseRole::Main);
        std::printf("esito %d %s\n", outcome.playedBack ? 1 : 0,
                    outcome.refusal.value_or(QString()).toUtf8().constData());
        std::fflush(stdout);
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's lock file needs a test run as root";
    const QString dir = path(QStringLiteral("condivisa"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString db = QDir(dir).filePath(kRegisterName);
    makeRegister(db, kDeskMembers, 1);
    killProgramWrite(db, kRenameAndAdd, Kill::InCommit);
    const QString lockFile = db + ".lck";
    writeContent(lockFile, "");
    {
        OrdinaryUser owners(dir, folder.path());
        ASSERT_TRUE(owners.ok());
    }
    ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), 0644), 0);
    const QByteArray file = contentOf(db);
    const QByteArray journal = contentOf(journalOf(db));

    const nfs::ChildRun run =
        nfs::runChild(QStringLiteral("LeftJournalTest.ALockFileThisDeskCannotLockOnAShareIsToldPlainly"), db,
                      nfs::Server::Answering);
    ASSERT_TRUE(run.output.contains(nfs::probeLine(nfs::Server::Answering) + '\n'))
        << run.output.toStdString();
    const QByteArray told =
        "esito 0 " +
        app::unlockableJournalReason(journalOf(db), lockFile, platform::FileLock::Failure::Refused, {})
            .toUtf8() +
        '\n';
    EXPECT_TRUE(run.output.contains(told)) << run.output.toStdString();
    EXPECT_EQ(contentOf(db), file);
    EXPECT_EQ(contentOf(journalOf(db)), journal);
    EXPECT_FALSE(QFileInfo::exists(app::journalCopyPath(db)));
    EXPECT_TRUE(QFileInfo::exists(lockFile));
}

// A desk already running plays a journal it finds back at its next read, with none of the start's
// checks: one that does so while a start copies the journal leaves no journal, and the start goes on
// with the file as it is, never refusing it (the register) or making it again (the reports database)
// for a copy that could not be made.
TEST_F(LeftJournalTest, AJournalPlayedBackByARunningDeskMeanwhileIsNoJournal) {
    for (const auto& c : kBothDatabases) {
        SCOPED_TRACE(c.name);
        const QString dir = caseFolder(QString::fromLatin1(c.name).replace(' ', '-'));
        const bool main = c.role == app::DatabaseRole::Main;
        const QString db = databaseIn(dir, c.role);
        leaveOwnJournal(db, c.role, kDeskMembers);
        // The start's copy of the file into the scratch pair held as a slow share holds it.
        const QString stopped = path(QStringLiteral("ferma-%1").arg(int(c.role)));
        const QString released = path(QStringLiteral("rilasciata-%1").arg(int(c.role)));
        SettlingDesk start(db, -1, 60000, c.role, [&](QProcessEnvironment& env) {
            env.insert(QStringLiteral("RIDEVO_SCRITTURE_TRATTENUTE"),
                       QFileInfo(app::trialPath(db)).absoluteFilePath() + QStringLiteral(".in-scrittura-*"));
            env.insert(QStringLiteral("RIDEVO_SCRITTURE_FERME"), stopped);
            env.insert(QStringLiteral("RIDEVO_SCRITTURE_RILASCIATE"), released);
            preloadShim(env, QStringLiteral(HELD_WRITES_SHIM));
        });
        ASSERT_TRUE(start.past(app::SettleStep::Locked));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(stopped); }, 60000));
        // The running desk reads: the engine plays the journal back.
        {
            QSqlDatabase desk =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("in-uso"));
            desk.setDatabaseName(db);
            ASSERT_TRUE(desk.open());
            QSqlQuery(desk).exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            desk.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("in-uso"));
        ASSERT_FALSE(QFileInfo::exists(journalOf(db))); // the case it claims
        const QByteArray file = contentOf(db);
        writeContent(released, "");

        EXPECT_EQ(start.outcome(), "esito 0 ");
        EXPECT_EQ(contentOf(db), file);
        EXPECT_EQ(app::databaseProblem(db), std::nullopt);
        EXPECT_EQ(rowsOf(db, main ? "Anagrafica" : "ReportsIngressiAppoggio"), main ? kDeskMembers : 3000);
        EXPECT_FALSE(QFileInfo::exists(app::journalCopyPath(db)));
        EXPECT_FALSE(QFileInfo::exists(app::trialPath(db)));
    }
}

// The kept pair is replaced in renames, the earlier journal set aside first, then the file moved, then
// its journal: a settling killed before any of them leaves the kept file never beside another pair's
// journal, and the next start's sweep leaves one whole pair under the kept pair's names (the earlier
// one, or the new one once its file had moved), nothing else.
TEST_F(LeftJournalTest, AKeptPairCutShortBetweenItsRenamesIsWholeAtTheNextStart) {
    const struct {
        const char* name;
        app::DatabaseRole role;
        int renames; // those of the kept pair's names, the copies' own included
    } cases[] = {{"register", app::DatabaseRole::Main, 5},
                 {"reports database", app::DatabaseRole::Reports, 3}};
    for (const auto& c : cases) {
        for (int killed = 1; killed <= c.renames; ++killed) {
            SCOPED_TRACE(std::string(c.name) + ", killed at rename " + std::to_string(killed));
            const QString dir =
                caseFolder(QStringLiteral("%1-%2").arg(QLatin1String(c.name)).arg(killed).replace(' ', '-'));
            const bool main = c.role == app::DatabaseRole::Main;
            const QString db = databaseIn(dir, c.role);
            if (main) {
                leaveOwnJournal(db, c.role, kDeskMembers);
            } else {
                // Another page size's journal: the reports database is moved aside whole.
                const QString other = QDir(dir).filePath(QStringLiteral("altro.mdb"));
                makeReports(db);
                makeReports(other, 8192);
                writeContent(
                    journalOf(db),
                    journalOfHeldWrite(
                        other, {"DELETE FROM ReportsIngressiAppoggio WHERE CodiceCliente <= 2000"}, 2));
            }
            const QString copy = app::journalCopyPath(db);
            writeContent(copy, "an earlier settling's copy of the file");
            writeContent(journalOf(copy), "and of its journal");
            const std::pair<QByteArray, QByteArray> earlier{contentOf(copy), contentOf(journalOf(copy))};
            const std::pair<QByteArray, QByteArray> found{contentOf(db), contentOf(journalOf(db))};
            const auto kept = [&] { return std::pair{contentOf(copy), contentOf(journalOf(copy))}; };

            SettlingDesk desk(db, -1, 60000, c.role, [&](QProcessEnvironment& env) {
                env.insert(QStringLiteral("RIDEVO_RINOMINE_CONTATE"),
                           QStringLiteral(".prima-del-ripristino"));
                env.insert(QStringLiteral("RIDEVO_RINOMINA_UCCISA"), QString::number(killed));
                preloadShim(env, QStringLiteral(KILLED_RENAME_SHIM));
            });
            ASSERT_TRUE(desk.endedBySignal()); // the case it claims
            // Whatever is under the kept pair's names is one pair, never a file beside another's journal.
            if (QFileInfo::exists(copy) && QFileInfo::exists(journalOf(copy))) {
                EXPECT_TRUE(kept() == earlier || kept() == found);
            }

            app::sweepBeside(db, c.role);
            const bool moved = killed == c.renames; // the file had moved, its journal not yet
            EXPECT_TRUE(kept() == (moved ? found : earlier));
            EXPECT_EQ(QDir(QFileInfo(db).path())
                          .entryList({QFileInfo(copy).fileName() + QStringLiteral("?*")},
                                     QDir::Files | QDir::Hidden)
                          .join(u' '),
                      QFileInfo(journalOf(copy)).fileName());
            EXPECT_FALSE(QFileInfo::exists(app::trialPath(db)));
            if (!main)
                continue;
            // The journal still beside the register is settled by the start, the pair as found kept.
            startAgain(dir);
            dialogs.expectMessage(app::rolledBackMessage(db, copy, app::DatabaseRole::Main));
            load();
            EXPECT_EQ(dialogs.pending(), 0);
            EXPECT_TRUE(kept() == found);
        }
    }
}
