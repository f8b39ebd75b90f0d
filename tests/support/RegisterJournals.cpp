/*
 * Builds register and reports databases, runs writes in forked children killed at chosen points,
 * and reads back the files and journals they leave. inKilledChild runs skipDiskSyncs in each child
 * before the write, so a child's syncs return without reaching the disk. madeOnce keeps one made
 * pair for the whole run, and copyMade gives each case its own copy. Helpers open connections
 * under fixed names and remove them when done, so two helpers must not use the same name at once.
 */
#include "RegisterJournals.h"
#include "PassedOnFiles.h"

#include "common/Schema.h"
#include "platform/DatabaseFiles.h"
#include "platform/IntegrityCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>
#include <sqlite3.h>
#include <sys/resource.h>

// The first statement rewrites every member's row. The second counts 1 to 300 and inserts a row
// each, with NumeroBadge the hex of 300 random bytes, which is 600 characters.
const QStringList kRenameAndAdd = {
    "UPDATE Anagrafica SET Nome = 'Luigi'",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
    "INSERT INTO Transiti (Codice, NumeroBadge) SELECT i, hex(randomblob(300)) FROM n",
};

void skipDiskSyncs() {
    // The engine's own files, every call passed on but a sync.
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods made = passedon::passingOn();
        made.xSync = [](sqlite3_file*, int) { return SQLITE_OK; };
        return made;
    }();
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs made = passedon::over("senza-sync", &methods);
        // A journal removed at a commit: its folder is not synced either.
        made.xDelete = [](sqlite3_vfs*, const char* name, int) {
            return passedon::local()->xDelete(passedon::local(), name, 0);
        };
        return made;
    }();
    // The 1 makes it the default, so connections opened afterwards in this process use it.
    sqlite3_vfs_register(&vfs, 1);
}

QByteArray contentOf(const QString& file) {
    QFile f(file);
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeContent(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    // An ASSERT in a void function returns from this function only; the caller goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QString journalOf(const QString& db) {
    return db + QStringLiteral("-journal");
}

void makeEmptyWithPages(const QString& db, int pageSize) {
    {
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pagine"));
        plain.setDatabaseName(db);
        ASSERT_TRUE(plain.open());
        // The page size takes effect only while the file is empty. Creating and dropping a table
        // then writes page 1 with that size.
        platform::exec(plain, QStringLiteral("PRAGMA page_size = %1").arg(pageSize));
        platform::exec(plain, "CREATE TABLE primo (a)");
        platform::exec(plain, "DROP TABLE primo");
        plain.close();
    }
    // Removed after the handle above has gone out of scope, so Qt holds no open handle of that
    // name.
    QSqlDatabase::removeDatabase(QStringLiteral("pagine"));
}

void makeRegister(const QString& db, int members, int commits, int pageSize) {
    if (pageSize > 0)
        makeEmptyWithPages(db, pageSize);
    {
        auto made = platform::openDatabase("registro", db, common::mainMigrations());
        // Integer division: 300 members in 7 commits gives 42 each, 294 in all.
        const int each = members / commits;
        for (int c = 0; c < commits; ++c) {
            platform::Transaction unit(made);
            // Binds the range c*each+1 to (c+1)*each. With each at 100, commit 1 writes members
            // 101 to 200.
            platform::exec(made,
                           "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome) "
                           "SELECT i, 'Rossi ' || i, 'Mario' FROM n",
                           {c * each + 1, (c + 1) * each});
            // Only rows above c*each get a payment, which are the members this unit just added.
            platform::exec(made,
                           "INSERT INTO Pagamenti_1 (Codice, Cognome, Data, Importo) "
                           "SELECT Codice, Cognome, '2024-03-01', 84 FROM Anagrafica WHERE CodiceVisivo > ?",
                           {c * each});
            unit.commit();
        }
    }
    platform::closeDatabase("registro");
}

void makeReports(const QString& db, int pageSize) {
    if (pageSize > 0)
        makeEmptyWithPages(db, pageSize);
    {
        auto made = platform::openDatabase("report", db, common::reportsMigrations());
        platform::exec(made, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                             "INSERT INTO ReportsIngressiAppoggio (Cognome, Nome, CodiceCliente) "
                             "SELECT 'Rossi ' || i, 'Mario', i FROM n");
    }
    platform::closeDatabase("report");
}

void killWriteMidway(const QString& db, const QStringList& statements, int cacheSize) {
    // The lambda captures by reference, and the forked child works on its own copy of memory.
    inKilledChild([&] {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("uccisa"));
        c.setDatabaseName(db);
        // Results go unchecked: inKilledChild asserts the child died of SIGKILL, and a child that
        // got past this point exits with 3 instead.
        c.open();
        QSqlQuery q(c);
        // A cache this small forces changed pages out to the file mid-unit, with their originals
        // journalled first.
        q.exec(QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize));
        q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        for (const QString& statement : statements)
            q.exec(statement);
        ::raise(SIGKILL);
    });
    // A non-empty journal shows the write reached it before the kill.
    ASSERT_GT(QFileInfo(journalOf(db)).size(), 0);
}

void killProgramWrite(const QString& db, const QStringList& statements, Kill when) {
    // Read in the parent before the fork, so the limit equals the file's size before the write.
    const qint64 size = QFileInfo(db).size();
    inKilledChild(
        [&] {
            const QSqlDatabase c =
                platform::openDatabase(QStringLiteral("banco"), db, common::mainMigrations());
            platform::exec(c, QStringLiteral("PRAGMA cache_size = 5"));
            platform::Transaction unit(c);
            for (const QString& statement : statements)
                platform::exec(c, statement);
            if (when == Kill::BeforeCommit)
                ::raise(SIGKILL);
            // SIGXFSZ dumps core by default; a zero core limit keeps that dump from being written.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // Restored to default so that passing the limit kills the process instead of returning
            // an error.
            std::signal(SIGXFSZ, SIG_DFL);
            // A limit at the current size lets writes over existing pages pass; the first byte
            // written past the end raises SIGXFSZ.
            const rlimit limit{static_cast<rlim_t>(size), static_cast<rlim_t>(size)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            unit.commit();
        },
        when == Kill::BeforeCommit ? SIGKILL : SIGXFSZ);
    ASSERT_GT(QFileInfo(journalOf(db)).size(), 0);
}

QStringList schemaChange() {
    QStringList statements;
    // Sixty tables, each a new row in the schema table.
    for (int i = 0; i < 60; ++i)
        statements << QStringLiteral("CREATE TABLE Nuova%1 (Codice INTEGER PRIMARY KEY, Descrizione TEXT, "
                                     "Importo REAL, Data TEXT, Note TEXT, Riferimento INTEGER)")
                          .arg(i);
    return statements;
}

quint32 changeCounterOf(const QByteArray& page1) {
    // A header that does not read gives a default header's counter.
    return platform::readDatabaseHeader(page1).value_or(platform::DatabaseHeader{}).changeCounter;
}

bool hot(const QByteArray& journal) {
    // An empty journal, or one whose first byte is zero, counts as not hot.
    return !journal.isEmpty() && journal.at(0) != '\0';
}
bool holdsFirstPage(const QByteArray& journal) {
    return platform::journalFirstPage(journal).has_value();
}

QString integrityOf(const QString& db) {
    // No problem found reads as "ok".
    return platform::fullCheckProblem(db, 0).value_or(QStringLiteral("ok"));
}

std::optional<QString> afterPlayback(const QString& db, const QString& scratchFolder) {
    const QString scratch = QDir(scratchFolder).filePath(QStringLiteral("prova.mdb"));
    QFile::remove(scratch);
    QFile::remove(journalOf(scratch));
    EXPECT_TRUE(QFile::copy(db, scratch));
    EXPECT_TRUE(QFile::copy(journalOf(db), journalOf(scratch)));
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prova"));
        c.setDatabaseName(scratch);
        EXPECT_TRUE(c.open());
        // Any read takes a shared lock, which plays back a hot journal beside the file.
        QSqlQuery(c).exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("prova"));
    // Playback deletes the journal.
    EXPECT_FALSE(QFileInfo::exists(journalOf(scratch)));
    const auto finding = platform::fullCheckProblem(scratch, 0);
    QFile::remove(scratch);
    return finding;
}

QByteArray journalOfHeldWrite(const QString& db, const QStringList& statements, int cacheSize) {
    QByteArray journal;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tenuta"));
        c.setDatabaseName(db);
        EXPECT_TRUE(c.open());
        platform::exec(c, QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize));
        platform::exec(c, "BEGIN IMMEDIATE");
        for (const QString& statement : statements)
            platform::exec(c, statement);
        // Copied while the write is still open, before the rollback ends it.
        journal = contentOf(journalOf(db));
        // The rollback leaves the database as it was.
        platform::exec(c, "ROLLBACK");
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tenuta"));
    return journal;
}

QStringList statementsOf(const std::vector<platform::Migration>& migrations) {
    QStringList all;
    for (const auto& m : migrations)
        all << m.statements;
    return all;
}

std::optional<int> rowsOf(const QString& db, const QString& table) {
    platform::ReadOnlyConnection c(QStringLiteral("conta"), db);
    if (!c.open())
        return std::nullopt;
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + platform::quotedName(table)) || !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

bool connectionOpen(const char* name) {
    const QString n = QString::fromLatin1(name);
    // database(n, false) looks the connection up without opening it.
    return QSqlDatabase::contains(n) && QSqlDatabase::database(n, false).isOpen();
}

void leaveJournalBehindALaterWrite(const QString& db, const QStringList& statements) {
    const QByteArray was = contentOf(db);
    killProgramWrite(db, statements, Kill::InCommit);
    const QByteArray journal = contentOf(journalOf(db));
    // With the journal removed and the old bytes restored, the later write runs on the original
    // file with nothing to play back.
    QFile::remove(journalOf(db));
    writeContent(db, was);
    {
        auto later = platform::openDatabase("dopo", db, common::mainMigrations());
        // A committed write, which moves the file's change counter on.
        platform::exec(later, "DELETE FROM Pagamenti_1 WHERE Codice % 2 = 0");
    }
    platform::closeDatabase("dopo");
    // The earlier journal goes back beside a file that has moved on since.
    writeContent(journalOf(db), journal);
}

QString madeOnce(const QString& name, const std::function<void(const QString&)>& make) {
    // Both statics live for the run and are shared by every case; the folder is removed at process
    // exit.
    static QTemporaryDir folder;
    static std::map<QString, QString> made;
    // A known name returns its first path without calling `make`, even when this `make` differs.
    if (const auto found = made.find(name); found != made.end())
        return found->second;
    // Each name gets its own subfolder, while the file name stays the same.
    const QString db = QDir(folder.path()).filePath(name + QStringLiteral("/RidevoRereruza.mdb"));
    EXPECT_TRUE(QDir().mkpath(QFileInfo(db).path()));
    make(db);
    // Recorded after `make` returns, even if `make` failed an assertion.
    made.emplace(name, db);
    return db;
}

void copyMade(const QString& made, const QString& db) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(db).path()));
    writeContent(db, contentOf(made));
    // The journal is copied only when the made pair has one.
    if (QFileInfo::exists(journalOf(made)))
        writeContent(journalOf(db), contentOf(journalOf(made)));
}

void leaveOwnJournal(const QString& db, app::DatabaseRole role, int members) {
    // Each pair is made once in the run, its write killed in a child, and written out again for every
    // case that asks for it: the same bytes the killed write leaves, without a child each time.
    const bool main = role == app::DatabaseRole::Main;
    // The member count is part of the key, so registers of different sizes are kept apart; the
    // reports database has a single key.
    const QString made = madeOnce(
        main ? QStringLiteral("proprio-giornale-%1").arg(members) : QStringLiteral("proprio-giornale-report"),
        [&](const QString& at) {
            if (main) {
                makeRegister(at, members, 1);
                killProgramWrite(at, kRenameAndAdd, Kill::InCommit);
            } else {
                makeReports(at);
                // A cache of five pages makes the rewrite spill into the file before the kill.
                killWriteMidway(at, {"UPDATE ReportsIngressiAppoggio SET Nome = 'Luigi'"}, 5);
            }
        });
    copyMade(made, db);
}
