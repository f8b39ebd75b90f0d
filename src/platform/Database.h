#pragma once
// The database files. Each file is an SQLite database opened under a QtSql connection name.
// Opening a missing or empty file creates the schema; PRAGMA user_version numbers it and every
// later change is a migration, applied in order inside one transaction.
#include "NumberedError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

struct Migration {
    int version;            // the user_version after this step, 1, 2, 3, ...
    QStringList statements; // run in order
};

// The numbers a DatabaseError carries, one per kind of failure. They are stable: callers may test
// them, and they never change meaning.
namespace dberr {
inline constexpr int OpenFailed = 101;        // the file cannot be opened or is not a database,
                                              // or the connection is not open
inline constexpr int StatementFailed = 102;   // a statement could not be prepared or run
inline constexpr int MigrationFailed = 103;   // a migration failed; the file keeps its old version
inline constexpr int TransactionFailed = 104; // begin/commit failed, or an inner unit was abandoned
inline constexpr int NoCurrentRow = 105;      // a data control stands on no row (BOF, EOF, deleted)
inline constexpr int NotUpdatable = 106;      // the control reads several tables (or aggregates)
inline constexpr int UnknownField = 107;      // the table or the control has no such field
inline constexpr int Constraint = 108;        // the database refused the row (constraint, type)
inline constexpr int NotEditing = 109;        // setValue/update outside edit or add mode
inline constexpr int RowMissing = 110;        // the row a bookmark or an edit refers to is gone
inline constexpr int UnknownTable = 111;      // the database has no such table
} // namespace dberr

class DatabaseError : public NumberedError {
public:
    DatabaseError(int number, const QString& description, const QString& damage = {}, bool busy = false,
                  int engineCode = 0)
        : NumberedError(number, description), m_damage(damage), m_busy(busy), m_engineCode(engineCode) {}
    // The engine's words when it found the file damaged (a page that does not read as one of the
    // database's, or a file that is no database); empty for any other failure.
    const QString& damage() const { return m_damage; }
    // Whether the engine gave up waiting for a lock another connection held (another desk's long
    // write, another program's transaction): nothing was read or written, and the same operation
    // may succeed once the other one is over. The description says so in the operator's words.
    bool busy() const { return m_busy; }
    // Whether the failure says only that what was asked is not there (no such table, field or row,
    // no row in hand), never that the database could not answer (busy, damaged, unreadable, not
    // open): the one failure a look-up may take for "nothing found".
    bool notThere() const {
        return number() == dberr::NoCurrentRow || number() == dberr::RowMissing ||
               number() == dberr::UnknownTable || number() == dberr::UnknownField;
    }
    // The engine's primary result code when the engine refused (SQLite's SQLITE_*); 0 for a failure
    // the program found itself.
    int engineCode() const { return m_engineCode & 0xff; }
    // The same with the engine's detail where it gave one (SQLite's extended code, as failureWords
    // takes it: a read-only connection that met a journal to play back, a file replaced on the disk).
    int extendedCode() const { return m_engineCode; }

private:
    QString m_damage;
    bool m_busy = false;
    int m_engineCode = 0;
};

// What the operator reads where the engine answers busy (SQLite's SQLITE_BUSY or SQLITE_LOCKED): who
// holds the database, in the words every such failure uses, without what to do next.
QString busyReason();
// The same failure as a DatabaseError: `opening` (the operation's own words, "Impossibile salvare le
// modifiche") followed by the busy reason and what to do: wait for the other operation, then again.
DatabaseError busyFailure(int number, const QString& opening);
// The engine's primary result code of a failure the driver reports (SQLite's SQLITE_*); 0 when the
// engine gave none (a failure of the driver's own).
int engineCode(const QSqlError& error);
// The same with the engine's detail where the driver reports it (SQLite's extended code, whose low
// byte is the primary one).
int extendedEngineCode(const QSqlError& error);
// Whether the engine answered busy.
bool isBusy(const QSqlError& error);
// The engine's own handle of an open connection; null when it is not open.
sqlite3* engineHandle(const QSqlDatabase& db);
// Where the operator reads why the engine failed: after the start, where the operation can be done
// again once what is said is seen to; or at the start, which goes on without the file until the
// program is started again.
enum class FailureMoment { Operation, Start };
// What the operator reads where the engine failed, by its result code (SQLite's SQLITE_*, primary or
// extended): what happened and what to do, in the operator's words, for a message that goes on after a
// colon; never the engine's own words. Another desk's long write in the busy words (busyReason), a
// file the engine finds damaged in the words that say to put its last good copy back; after the start,
// what to do ends with doing the operation again where that can help, at the start with starting the
// program again. Two details change what to do: a read-only connection that met the journal of a write
// cut short beside the file (SQLITE_READONLY_ROLLBACK: a start plays it back, from a desk that may
// write there), and a file replaced on the disk while the program had it open (SQLITE_READONLY_DBMOVED:
// start the program again). `databaseFile`, when given, is the file the failure is of: the words then
// name its journal, or the file replaced.
QString failureWords(int code, FailureMoment moment = FailureMoment::Operation,
                     const QString& databaseFile = QString());
// The same for a failure the driver reports. The engine's own words, and its code, go to the log.
QString failureWords(const QSqlError& error, FailureMoment moment = FailureMoment::Operation,
                     const QString& databaseFile = QString());
// The same for a failure already thrown: by the engine's code when the engine refused, otherwise the
// failure's own description (the program's words).
QString failureWords(const DatabaseError& error, FailureMoment moment);
// Whether the engine found the file damaged (a page that does not read as the database's, a file that
// is no database).
bool isDamaged(const QSqlError& error);

// Whether a write may put the pages it changes into the file before its commit, once they outgrow
// the engine's cache. Never, for a register, but for its large writes (Transaction::Large): a write
// that puts no page into the file before its commit leaves, when cut short, either the file as it
// was or a journal holding the file's page 1, by which the next start knows the journal is the
// file's own. A file of work tables only, rebuilt by each report, may take them: a report over a
// club's whole history would otherwise hold every page it writes in memory.
enum class Spill { Never, WorkTables };

// Opens (or creates) the file under the connection name and brings its schema up to the last
// migration. The connection waits for a lock held elsewhere as long as the driver's timeout says,
// under the busy pointer (platform::waitWhenBusy). A write keeps the pages it changes as `spill`
// says (a file attached to the connection never spills: platform::AttachedDatabase), and a commit is
// on the disk, the folder synced, before it is reported. Throws DatabaseError when the file cannot
// be opened or a migration fails (the file is then left at its previous version).
QSqlDatabase openDatabase(const QString& connectionName, const QString& filePath,
                          const std::vector<Migration>& migrations, Spill spill = Spill::Never);
void closeDatabase(const QString& connectionName);
// Puts under the connection name a connection to `filePath` that never opens: the start went on
// without the file. Every use finds it not open and names the file; openDatabase replaces it.
void addUnopenedDatabase(const QString& connectionName, const QString& filePath);
// The engine's words for a failure, or the driver's when the engine gave none: for the log, and for
// the damage report (DatabaseError::damage()), never for the operator's other boxes.
QString engineText(const QSqlError& error);
// The failure of a use of a connection that is not open, naming its file (or the connection, or
// `connectionName` for one never added).
DatabaseError notOpenFailure(const QSqlDatabase& db, const QString& connectionName = QString());
int schemaVersion(const QSqlDatabase& db);

// Runs one statement with bound parameters (positional "?" placeholders). Throws DatabaseError.
QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {});
// The failure of a statement the engine would not prepare (`prepared` false) or run: the operator's
// words for the engine's reason (failureWords), the engine's own words and the statement written to
// the log only (the engine's words kept as damage() when the engine found the file damaged).
DatabaseError statementFailure(const QSqlError& error, const QString& sql, bool prepared);
// The same for a select whose rows are read once, front to back: the driver keeps no copy of them.
QSqlQuery execForwardOnly(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {});
// Runs a statement prepared earlier again with new values, its previous rows dropped; false when it
// did not run (lastError() says why).
bool execAgain(QSqlQuery& query, const QVariantList& params);
// A statement run again at every call with new values (a card's reload at each move): prepared
// once per connection and kept until the connection is closed or opened again. Every caller of the
// same text on the connection shares the query: read its rows before the next call, keep no copy.
// For connections opened with openDatabase() or ReadOnlyConnection, which drop what they kept.
// Throws DatabaseError as exec() does.
QSqlQuery& execCached(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {});
// A statement prepared once and run again with new values, for a loop that runs it for many rows:
// preparing it at every row costs more than running it. Keep it no longer than the loop (closing
// the connection finalizes it). exec() throws DatabaseError as exec() above does.
class PreparedStatement {
public:
    PreparedStatement(const QSqlDatabase& db, const QString& sql);
    QSqlQuery& exec(const QVariantList& params = {});

private:
    QString m_sql;
    QSqlQuery m_query;
};

// A row of forEachRow where it stands, read before the next one comes; a value read is good until
// the next read on the row. Every cell reads as the driver gives it, whichever way the row came: a
// REAL as a whole number rounded, text that is not all a number as 0, a REAL as text in its shortest
// form, text the engine holds as bytes of no valid UTF-8 with the driver's replacements.
class RowView {
public:
    RowView(sqlite3_stmt* statement, QSql::NumericalPrecisionPolicy precision)
        : m_statement(statement), m_precision(precision) {}
    explicit RowView(const QSqlQuery& query) : m_query(&query) {}
    bool isNull(int column) const;
    qint64 integer(int column) const;
    // The value as text in UTF-8; empty for null.
    QByteArrayView utf8(int column) const;

private:
    QVariant driverValue(int column) const; // the cell as the driver hands it over

    sqlite3_stmt* m_statement = nullptr;
    QSql::NumericalPrecisionPolicy m_precision = QSql::LowPrecisionDouble;
    const QSqlQuery* m_query = nullptr;
    mutable QByteArray m_text; // the driver's value, converted
};
// Reads the rows of a select once, front to back, handing each to `each` where it stands: nothing
// is copied for rows read once (a walk of a whole table judging every row). The rows come straight
// from the engine, bound as the driver binds; a select the driver must run itself (a value it binds
// its own way) it runs, as it does one the engine stops before its first row. A select stopped
// after rows were handed over fails there, as exec() reports a failure: run again, it would read
// the file at another moment, whose rows need not be the ones already handed. Throws DatabaseError.
void forEachRow(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                const std::function<void(const RowView&)>& each);

// Adds a row to the table from column names and values (names quoted, values bound); its rowid.
// Throws DatabaseError.
qint64 insertRow(const QSqlDatabase& db, const QString& table, const QVariantMap& columns);
// A table or column name for a statement: in double quotes, a double quote inside doubled.
QString quotedName(const QString& name);
// The column names of a table of the connection's file (schema "main") or of a database attached
// to it, in their order. Throws DatabaseError.
QStringList tableColumns(const QSqlDatabase& db, const QString& schema, const QString& table);
// The first column of the first row, or an invalid QVariant when there is no row. The statement is
// kept prepared, as execCached() keeps it.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {});

// Whether the open connection's file is the one named `path` itself: the engine opens the target of a
// link at a database's name, so a file the program makes or writes for itself beside a database is
// looked at before anything is written into it.
bool opensFileItself(const QSqlDatabase& db, const QString& path);

// A read-only connection to a database file for one reading, closed and removed however the
// reading ends. Opening it never creates the file; a writer holding the file is waited for a
// little (busyTimeoutMs) rather than failing at once, as openDatabase's connections wait
// (platform::waitWhenBusy). Call open() and check its result.
class ReadOnlyConnection {
public:
    ReadOnlyConnection(const QString& connectionName, const QString& filePath, int busyTimeoutMs = 0);
    ~ReadOnlyConnection();
    ReadOnlyConnection(const ReadOnlyConnection&) = delete;
    ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;
    bool open();
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

// Another database file attached to a connection under `alias` for the life of the object, so one
// statement can copy between the two files; detached however the work ends. The file name is
// bound, never written into the statement. A write into the attached file keeps its pages in memory
// until the commit, as a register's (Spill::Never). An attach cannot happen inside a transaction:
// make it before the unit of work. Throws DatabaseError when the file cannot be attached.
class AttachedDatabase {
public:
    AttachedDatabase(const QSqlDatabase& db, const QString& filePath, const QString& alias);
    ~AttachedDatabase();
    AttachedDatabase(const AttachedDatabase&) = delete;
    AttachedDatabase& operator=(const AttachedDatabase&) = delete;

private:
    QSqlDatabase m_db;
    QString m_alias;
};

// A unit of work: begun on construction, rolled back on destruction unless committed.
// Nested units on the same connection join the outer one: only the outermost unit commits or rolls
// back. An inner unit's commit() just marks it complete; an inner unit destroyed uncommitted (an
// exception went through it) dooms the whole unit: the outer commit() then rolls everything back
// and throws DatabaseError(dberr::TransactionFailed), so half a unit of work is never committed.
//
// A unit that reads a value and writes what it derives from it (a number advanced, a check before
// an insert) begins Immediate: the file's write lock is taken at the start, waiting the connection's
// busy timeout, so no other connection or process can write between the read and the write, and a
// lock that is not freed in time fails the begin with nothing done. An inner unit joins the outer
// one as it was begun: make the outermost unit Immediate.
//
// A unit that may change a large part of the register (members removed with their payments and
// passages, the passages' history deleted, a subscription type written into every member's
// subscription, a migration) begins Large: an Immediate unit that need not hold every page it
// changes in memory until its commit. Its first write is to page 1, a header field set to the value
// it holds, so page 1 as the file has it is the first page its journal keeps; the engine holds page
// 1 in memory until the commit. Its cache of the file is 40 times the connection's own (PRAGMA
// cache_size), and once that is full the file takes the pages it changed before the commit, as the
// reports database does. Cut short before its commit, a large write thus leaves a changed file
// beside a journal whose first page is the file's page 1, which the next start plays back. From its
// first page written into the file until its commit, no other desk can read the register. Deleted
// rows are overwritten (secure_delete, set and read back), so a removed member's data stays neither
// in the pages freed nor in those written. Once the unit ends, committed or not, the register keeps
// its pages until the commit again, in its own cache, and the memory the write took is given back
// to the system. A Large unit inside an ordinary one joins it and keeps its pages as the outer one
// does; on a file that spills anyway (the reports database) a Large unit is an Immediate one.
class Transaction {
public:
    enum Begin { Deferred, Immediate, Large };
    explicit Transaction(const QSqlDatabase& db, Begin begin = Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit(); // throws DatabaseError when the commit fails

    // For a large write about to change much of `tables` (rows deleted all over them): their
    // secondary indexes are dropped now and made again at the commit, before it, from their own
    // definitions in the file (sqlite_master's text, under the same names), so that the write walks
    // the tables alone and each index is sorted and written once, rather than sought and rewritten
    // entry by entry for every row that goes, all over pages no cache holds. UNIQUE indexes (declared, or
    // made by the engine for a constraint) and those the file keeps no text of are never dropped. The engine
    // sorts in bounded memory, in files of the system's temporary folder (openDatabase sets temp_store to
    // FILE), never beside the register. Dropped and made again inside the unit, they come back as they were
    // however the unit ends: rolled back, the drop is undone with the rest. Only on the outermost
    // Large unit of a register (whose pages may reach the file before the commit); anywhere else the
    // indexes stay, and the write keeps them up to date as any other. Throws DatabaseError.
    void setIndexesAside(const QStringList& tables);
    // For a large write that comes to each page it changes about once (the indexes a migration
    // makes, those set aside made again, a few members' rows reached through their index, the whole
    // passage history deleted, a type written into its members' subscriptions): from here on its
    // pages reach the file past the connection's own cache rather than a large write's, which would
    // only take memory from the system to give it back, by the engine's own rule: once nine in ten
    // of the cache's pages are changed ones, the last tenth kept for the upper pages of the trees it
    // walks. The engine sorts in runs of the cache's size, too, and small runs sort fastest. Anywhere
    // but the outermost Large unit of a register it changes nothing. Throws DatabaseError.
    void useOwnCache();

private:
    void endLargeWrite();

    struct IndexAside {
        QString name;
        QString sql; // as sqlite_master holds it
    };

    QSqlDatabase m_db;
    bool m_outer = false;
    bool m_done = false;
    bool m_spills = false; // a large write whose pages may reach the file before its commit
    qint64 m_ownCache = 0; // the register's cache outside a large write, as PRAGMA cache_size gives it
    std::vector<IndexAside> m_aside; // dropped, made again at the commit
};

} // namespace platform
