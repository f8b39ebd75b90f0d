// The engine's failures after the start, where the operator reads them: the readers' table read
// again, a report's data, an ordinary statement's save. Each failure made as the world makes it:
// another process holding the register, a register this desk's user may not read, a folder it may
// not write in, a read-only file, a read the disk drops, a full disk, the journal of another desk's
// write killed midway left beside the register, the register replaced by a copy while it is open. The
// operator reads what happened and what to do in the program's words; the engine's own, with its code,
// go to the log.
#include "EngineWords.h"
#include "EffectiveUser.h"
#include "Fixture.h"
#include "HeldLock.h"
#include "ProgramLog.h"
#include "RegisterJournals.h"
#include "ShareReads.h"
#include "SmallDisk.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/ReportControl.h"
#include "queries/StampeSoci.h"
#include "readers/CaselleLettore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class EngineWordsTest : public Fixture {};

enum class Where { ReadersTable, ReportData, Statement };
enum class World {
    Held,
    NotReadable,
    FolderNotWritable,
    ReadOnly,
    ReadDropped,
    FullDisk,
    JournalLeft,
    Replaced
};

bool setMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

TEST_F(EngineWordsTest, EveryFailureAfterTheStartIsToldInTheOperatorsWords) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user, and a small disk, need a test run as root";
    const QString readers =
        QStringLiteral("Non è stato possibile completare la rilettura dell'elenco dei lettori.\n");
    const QString unreadableData =
        QStringLiteral("Errore nella produzione del report 503 Impossibile leggere "
                       "il file di dati %1: ");
    const QString failedRead =
        QStringLiteral("Errore nella produzione del report 509 Lettura dei dati non riuscita: ");
    const QString saving = QStringLiteral("Non è stato possibile completare il salvataggio del lettore.\n"
                                          "Errore 102 Il database non ha eseguito la richiesta: ");
    const struct {
        const char* name;
        Where where;
        World world;
        QString told;       // the box, %1 the register's path
        const char* engine; // the engine's words, in the log only
        const char* code;   // the engine's code, in the log
    } cases[] = {
        {"the readers' table, the register held", Where::ReadersTable, World::Held, readers + words::kBusy,
         "database is locked", "(codice 5)"},
        {"the readers' table, a register this desk may not read", Where::ReadersTable, World::NotReadable,
         readers + words::kCannotOpen, "unable to open database file", "(codice 14)"},
        {"the readers' table, a read the disk drops", Where::ReadersTable, World::ReadDropped,
         readers + words::kUnreadableDisk, "disk I/O error", "(codice 10)"},
        {"the readers' table, another desk's journal left beside the register", Where::ReadersTable,
         World::JournalLeft, readers + words::kJournalLeft, "attempt to write a readonly database",
         "(codice 8) (codice esteso 776)"},
        {"a report's data, the register held", Where::ReportData, World::Held, unreadableData + words::kBusy,
         "database is locked", "(codice 5)"},
        {"a report's data, a register this desk may not read", Where::ReportData, World::NotReadable,
         unreadableData + words::kCannotOpen, "unable to open database file", "(codice 14)"},
        {"a report's data, a read the disk drops", Where::ReportData, World::ReadDropped,
         failedRead + words::kUnreadableDisk, "disk I/O error", "(codice 10)"},
        {"a report's data, another desk's journal left beside the register", Where::ReportData,
         World::JournalLeft, unreadableData + words::kJournalLeft, "attempt to write a readonly database",
         "(codice 8) (codice esteso 776)"},
        {"a save, in a folder this desk may not write in", Where::Statement, World::FolderNotWritable,
         saving + words::kReadOnly, "attempt to write a readonly database", "(codice 8)"},
        {"a save, in a read-only register", Where::Statement, World::ReadOnly, saving + words::kReadOnly,
         "attempt to write a readonly database", "(codice 8)"},
        {"a save, a read the disk drops", Where::Statement, World::ReadDropped,
         saving + words::kUnreadableDisk, "disk I/O error", "(codice 10)"},
        {"a save, on a full disk", Where::Statement, World::FullDisk, saving + words::kDiskFull,
         "database or disk is full", "(codice 13)"},
        {"a save, the register replaced by a copy since it was opened", Where::Statement, World::Replaced,
         saving + words::kReplaced, "attempt to write a readonly database",
         "(codice 8) (codice esteso 1032)"},
    };
    // Another user reaches the program's folder; the report's template is there.
    ASSERT_TRUE(setMode(folder.path(), 0755));
    writeFile(QStringLiteral("lettori.rpt"),
              "[report]\ntable: Lettori\n[columns]\nLocazione | Locazione | 40 | text\n");
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = path(QStringLiteral("caso-%1").arg(++made));
        ASSERT_TRUE(QDir().mkpath(place));
        // A register with a reader, the root page of whose table no read has reached yet.
        const QString file = QDir(place).filePath(QStringLiteral("registro.mdb"));
        qint64 readersPage = 0;
        {
            const QSqlDatabase db =
                platform::openDatabase(QStringLiteral("fatto"), file, common::mainMigrations());
            platform::exec(db,
                           "INSERT INTO Lettori (Codice, Indirizzo, Locazione) VALUES (1, 1, 'ingresso')");
            readersPage = (platform::scalar(db, "SELECT rootpage FROM sqlite_master WHERE name = 'Lettori'")
                               .toLongLong() -
                           1) *
                          platform::scalar(db, "PRAGMA page_size").toLongLong();
        }
        platform::closeDatabase(QStringLiteral("fatto"));
        QString db = file;
        std::optional<SmallDisk> disk;
        if (c.world == World::FullDisk) {
            // On a disk of its own, with no room beyond the register.
            const QString small = QDir(place).filePath(QStringLiteral("disco"));
            disk.emplace(small, QFileInfo(file).size());
            if (!disk->mounted()) {
                GTEST_SKIP() << "no file system may be mounted here";
            }
            db = QDir(small).filePath(QStringLiteral("registro.mdb"));
            ASSERT_TRUE(QFile::copy(file, db));
        }
        ASSERT_TRUE(setMode(place, c.world == World::FolderNotWritable ? 0755 : 0777));
        const mode_t mode = c.world == World::NotReadable         ? 0
                            : c.world == World::FolderNotWritable ? 0666
                                                                  : 0644;
        ASSERT_TRUE(setMode(db, mode));
        // Another desk's write, in a process of its own, killed before its commit with pages of it in the
        // register already.
        if (c.world == World::JournalLeft)
            killWriteMidway(db, {kRenameAndAdd.back()});

        dialogs.expectMessage(QString(c.told).replace(QStringLiteral("%1"), QDir::toNativeSeparators(db)));
        const ProgramLog log;
        {
            std::optional<HeldLock> held;
            if (c.world == World::Held) {
                held.emplace(db, HeldLock::Exclusive);
                ASSERT_TRUE(held->held());
            }
            // This desk's user, who is not the register's owner.
            std::optional<EffectiveUser> desk;
            if (c.world == World::NotReadable || c.world == World::FolderNotWritable ||
                c.world == World::ReadOnly) {
                desk.emplace(kNobody);
                ASSERT_TRUE(desk->ok());
            }
            std::optional<share::Default> share;
            if (c.world == World::ReadDropped) {
                share.emplace();
                share::dropReadAt = readersPage;
            }
            switch (c.where) {
            case Where::ReadersTable:
                common::ImpostazioniProgramma.PercorsoDBPrincipale = db;
                readers::rileggiImpostazioni();
                break;
            case Where::ReportData: {
                platform::ReportControl report;
                queries::stampaMassimizzata(report, QStringLiteral("Lettori"), db,
                                            QStringLiteral("lettori.rpt"));
                break;
            }
            case Where::Statement:
                try {
                    const QSqlDatabase desk = platform::openDatabase(QStringLiteral("banco"), db, {});
                    // A copy put back in the register's place, as one restores a copy.
                    if (c.world == World::Replaced) {
                        ASSERT_TRUE(QFile::copy(db, db + QStringLiteral(".copia")));
                        ASSERT_EQ(::rename(QFile::encodeName(db + QStringLiteral(".copia")).constData(),
                                           QFile::encodeName(db).constData()),
                                  0);
                    }
                    platform::exec(
                        desk, "INSERT INTO Lettori (Codice, Indirizzo, Locazione) VALUES (2, 2, 'uscita')");
                    ADD_FAILURE() << "saved";
                } catch (const platform::DatabaseError& e) {
                    platform::showFailure(QStringLiteral("il salvataggio del lettore"), e);
                }
                platform::closeDatabase(QStringLiteral("banco"));
                break;
            }
            share::dropReadAt = -1;
            if (held) {
                EXPECT_TRUE(held->release()); // held by the other process all along
            }
        }
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_FALSE(dialogs.messages().back().text.contains(QLatin1String(c.engine)));
        EXPECT_TRUE(log.holds({QString::fromLatin1(c.engine), QString::fromLatin1(c.code)}))
            << log.lines().join('\n').toStdString();
        ASSERT_TRUE(setMode(db, 0644));
    }
}
