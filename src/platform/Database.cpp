#include "Database.h"
#include "BusyWait.h"
#include "DirectRead.h"
#include "SystemInfo.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <sqlite3.h>

namespace platform {

namespace {

bool isRefusal(const QSqlError& error) {
    const int code = engineCode(error);
    return code == SQLITE_CONSTRAINT || code == SQLITE_MISMATCH;
}

bool isDamage(const QSqlError& error) {
    const int code = engineCode(error);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// The engine's words for the log, with its primary code, and its detail where it gave one.
void logEngineFailure(const QSqlError& error, const QString& sql = {}) {
    const int code = engineCode(error);
    const int extended = extendedEngineCode(error);
    qWarning().noquote() << "database:" << engineText(error) << QStringLiteral("(codice %1)").arg(code)
                         << (extended != code ? QStringLiteral("(codice esteso %1)").arg(extended)
                                              : QString())
                         << (sql.isEmpty() ? QString() : QStringLiteral("-- ") + sql);
}

QString replacedFile();

// A failure of the engine after `opening`, in the operator's words (failureWords); the engine's own
// go to the log, with the statement when there is one.
DatabaseError engineFailure(int number, const QString& opening, const QSqlError& error,
                            const QString& sql = {}) {
    logEngineFailure(error, sql);
    if (isBusy(error))
        return busyFailure(number, opening);
    const int code = extendedEngineCode(error);
    // The engine does not say which file was replaced: the one of this thread's connections that was.
    const QString file = code == SQLITE_READONLY_DBMOVED ? replacedFile() : QString();
    return DatabaseError(
        number, QStringLiteral("%1: %2").arg(opening, failureWords(code, FailureMoment::Operation, file)),
        isDamage(error) ? engineText(error) : QString(), false, code);
}

// Units of work open on each connection: how many are alive and whether an inner one was abandoned.
struct UnitState {
    int depth = 0;
    bool doomed = false;
};

// Each thread its own: a connection is used only on the thread that made it, and the start's checks
// open theirs on a thread of their own.
QHash<QString, UnitState>& units() {
    thread_local QHash<QString, UnitState> map;
    return map;
}

// The statements of execCached, by connection; the driver tells a connection added again under the
// same name.
struct CachedStatements {
    const QSqlDriver* driver = nullptr;
    QHash<QString, std::shared_ptr<QSqlQuery>> queries;
};

QHash<QString, CachedStatements>& cachedStatements() {
    thread_local QHash<QString, CachedStatements> map;
    return map;
}

// The connections this file opens and closes, whose kept statements go with them. A connection made
// by hand elsewhere can be removed without a word here, and statements kept for it would outlive it.
QSet<QString>& platformConnections() {
    thread_local QSet<QString> names;
    return names;
}

void forgetConnection(const QString& connectionName) {
    cachedStatements().remove(connectionName);
    platformConnections().remove(connectionName);
}

// The file of a connection this thread opened that another file has replaced on the disk since it was
// opened (a copy put back in its place); empty when none has.
QString replacedFile() {
    for (const QString& name : platformConnections()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        sqlite3* handle = engineHandle(db);
        int moved = 0;
        if (handle && sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
            moved != 0)
            return db.databaseName();
    }
    return {};
}

} // namespace

int extendedEngineCode(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

int engineCode(const QSqlError& error) {
    // The driver reports the extended code; its low byte is the primary one.
    return extendedEngineCode(error) & 0xff;
}

QString engineText(const QSqlError& error) {
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

QString busyReason() {
    return QStringLiteral("il database è occupato da un'altra postazione, o da un altro programma, che vi "
                          "sta eseguendo un'operazione lunga (come la cancellazione dello storico dei "
                          "passaggi)");
}

namespace {

// What the operator reads of a failure of the engine: what happened, and what to do about it, if
// anything, before the operation or the start is tried again.
struct Words {
    const char* happened;
    const char* toDo;  // empty: nothing the operator sees to
    bool again = true; // after the start, the operation may succeed once done again
};

constexpr const char* kAccessToDo = "va controllato che l'utente di questa postazione possa leggere e "
                                    "scrivere il file e la sua cartella condivisa";
constexpr const char* kDataToDo = "vanno controllati i dati";

Words wordsFor(int primaryCode) {
    switch (primaryCode) {
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return {"il sistema non concede a questa postazione di usare il file del database", kAccessToDo};
    case SQLITE_CANTOPEN:
        return {"non si è potuto aprire il file del database, o scrivere nella sua cartella", kAccessToDo};
    case SQLITE_READONLY:
        return {"il database si può solo leggere, e il programma vi deve scrivere",
                "va controllato che il file e la sua cartella non siano in sola lettura, e che l'utente "
                "di questa postazione possa scrivervi"};
    case SQLITE_IOERR:
        return {"il disco del database non si è potuto leggere o scrivere",
                "vanno controllati il disco, o la cartella condivisa in rete e il collegamento alla rete"};
    case SQLITE_FULL:
        return {"lo spazio sul disco è esaurito", "va liberato spazio"};
    case SQLITE_NOMEM:
        return {"la memoria del computer non è bastata", "vanno chiusi gli altri programmi aperti"};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return {"il file è danneggiato, o non è un database",
                "va sostituito con l'ultima copia buona del database, a programma chiuso", false};
    case SQLITE_CONSTRAINT:
        return {"per le regole del database, un valore è già presente, manca, non è ammesso o rimanda a "
                "dati che non ci sono",
                kDataToDo};
    case SQLITE_MISMATCH:
        return {"un valore non è del tipo che il database ammette in quel campo", kDataToDo};
    case SQLITE_TOOBIG:
        return {"un valore è troppo grande per il database", kDataToDo};
    case SQLITE_ERROR:
        return {"il database non ha una tabella o un campo che il programma usa, o non ne accetta la "
                "richiesta, forse perché è di un'altra versione del programma",
                "va controllato che sia il database di questa versione del programma", false};
    case SQLITE_SCHEMA:
        return {"la struttura del database è cambiata durante l'operazione", ""};
    case SQLITE_ABORT:
    case SQLITE_INTERRUPT:
        return {"l'operazione è stata interrotta", ""};
    case SQLITE_PROTOCOL:
        return {"il blocco del file del database non ha funzionato",
                "va controllata la cartella condivisa in rete"};
    case SQLITE_NOLFS:
        return {"il file del database è più grande di quanto il suo disco ammetta",
                "va spostato su un disco che ammetta file più grandi"};
    default:
        return {"il database non ha potuto eseguire la richiesta del programma", ""};
    }
}

// A file named in the words, after a space; nothing when there is no file to name.
QString named(const QString& file) {
    return file.isEmpty() ? QString() : QStringLiteral(" ") + QDir::toNativeSeparators(file);
}

} // namespace

QString failureWords(int code, FailureMoment moment, const QString& databaseFile) {
    const bool start = moment == FailureMoment::Start;
    const int primaryCode = code & 0xff;
    if (primaryCode == SQLITE_BUSY || primaryCode == SQLITE_LOCKED)
        return busyReason() +
               (start ? QStringLiteral("; riavviare il programma quando sarà finita")
                      : QStringLiteral(". Attendere che sia finita, poi ripetere l'operazione."));
    // A connection that only reads may not play back the journal a write cut short left beside the
    // file, and reads nothing until it is played back: a start of the program plays it back, from a
    // desk that may write the file and its folder (at the start, this desk's look has just failed to).
    if (code == SQLITE_READONLY_ROLLBACK) {
        const QString journal =
            named(databaseFile.isEmpty() ? QString() : databaseFile + QStringLiteral("-journal"));
        if (start)
            return QStringLiteral(
                       "accanto al database è rimasto il giornale%1 di una scrittura interrotta, "
                       "che va applicato prima di aprirlo e che questa postazione non ha potuto "
                       "applicare: va avviato il programma su una postazione che possa scrivere nel "
                       "database e nella sua cartella, perché lo applichi; poi avviare di nuovo il "
                       "programma")
                .arg(journal);
        return QStringLiteral("accanto al database è rimasto il giornale%1 di una scrittura interrotta, che "
                              "va applicato prima di leggerlo e che l'avvio del programma applica; chiudere "
                              "il programma e avviarlo di nuovo, poi ripetere l'operazione")
            .arg(journal);
    }
    // The file open was replaced on the disk by another (a copy put back): the connection still reads
    // the file it opened, which is no longer the database, and may not write it.
    if (code == SQLITE_READONLY_DBMOVED)
        return QStringLiteral("il file del database%1 è stato sostituito con un altro (ad esempio una copia "
                              "rimessa al suo posto) mentre il programma lo aveva aperto; %2")
            .arg(named(databaseFile), start ? QStringLiteral("avviare di nuovo il programma")
                                            : QStringLiteral("chiudere il programma e avviarlo di nuovo, "
                                                             "poi ripetere l'operazione"));
    const Words words = wordsFor(primaryCode);
    const QString happened = QString::fromUtf8(words.happened);
    const QString toDo = QString::fromUtf8(words.toDo);
    if (start)
        return toDo.isEmpty()
                   ? happened + QStringLiteral("; avviare di nuovo il programma")
                   : QStringLiteral("%1: %2; poi avviare di nuovo il programma").arg(happened, toDo);
    if (toDo.isEmpty())
        return words.again ? happened + QStringLiteral("; ripetere l'operazione") : happened;
    return QStringLiteral("%1; %2%3")
        .arg(happened, toDo, words.again ? QStringLiteral(", poi ripetere l'operazione") : QString());
}

QString failureWords(const QSqlError& error, FailureMoment moment, const QString& databaseFile) {
    logEngineFailure(error);
    return failureWords(extendedEngineCode(error), moment, databaseFile);
}

QString failureWords(const DatabaseError& error, FailureMoment moment) {
    if (error.busy())
        return failureWords(SQLITE_BUSY, moment);
    if (error.engineCode() > 0)
        return failureWords(error.extendedCode(), moment);
    return error.description();
}

DatabaseError busyFailure(int number, const QString& opening) {
    return DatabaseError(number, opening + QStringLiteral(": ") + failureWords(SQLITE_BUSY), {}, true,
                         SQLITE_BUSY);
}

bool isBusy(const QSqlError& error) {
    const int code = engineCode(error);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool isDamaged(const QSqlError& error) {
    return isDamage(error);
}

DatabaseError notOpenFailure(const QSqlDatabase& db, const QString& connectionName) {
    // A connection never added has no name: the start that went on without a file adds one that
    // names it (addUnopenedDatabase).
    const QString file = !db.databaseName().isEmpty()     ? QDir::toNativeSeparators(db.databaseName())
                         : !db.connectionName().isEmpty() ? db.connectionName()
                                                          : connectionName;
    return DatabaseError(dberr::OpenFailed, file.isEmpty()
                                                ? QStringLiteral("Il database non è aperto.")
                                                : QStringLiteral("Il database '%1' non è aperto.").arg(file));
}

DatabaseError statementFailure(const QSqlError& error, const QString& sql, bool prepared) {
    // The operator reads the engine's reason in words; the statement itself goes to the log only.
    return engineFailure(prepared && isRefusal(error) ? dberr::Constraint : dberr::StatementFailed,
                         prepared && isRefusal(error) ? QStringLiteral("Il database ha rifiutato i dati")
                         : prepared ? QStringLiteral("Il database non ha eseguito la richiesta")
                                    : QStringLiteral("Il database non ha accettato la richiesta"),
                         error, sql);
}

namespace {

void requireOpen(const QSqlDatabase& db) {
    if (!db.isOpen())
        throw notOpenFailure(db);
}

QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& params, bool forwardOnly) {
    requireOpen(db);
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(sql))
        throw statementFailure(query.lastError(), sql, false);
    for (const QVariant& value : params)
        query.addBindValue(value);
    if (!query.exec())
        throw statementFailure(query.lastError(), sql, true);
    return query;
}

} // namespace

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    return run(db, sql, params, false);
}

QSqlQuery execForwardOnly(const QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    return run(db, sql, params, true);
}

bool execAgain(QSqlQuery& query, const QVariantList& params) {
    query.finish();
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, params[i]);
    return query.exec();
}

namespace {

// The statement kept for execCached, prepared when it is not yet (or `again`, the connection having
// been opened again since).
std::shared_ptr<QSqlQuery> cachedStatement(const QSqlDatabase& db, const QString& sql, bool again = false) {
    requireOpen(db);
    CachedStatements& cache = cachedStatements()[db.connectionName()];
    if (cache.driver != db.driver()) {
        cache.queries.clear();
        cache.driver = db.driver();
    }
    if (!again)
        if (const auto kept = cache.queries.constFind(sql); kept != cache.queries.cend())
            return *kept;
    if (cache.queries.size() >= 64 && !cache.queries.contains(sql))
        cache.queries.clear(); // statements written with changing texts: keep only the recent ones
    auto query = std::make_shared<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        throw statementFailure(query->lastError(), sql, false);
    cache.queries.insert(sql, query);
    return query;
}

} // namespace

QSqlQuery& execCached(const QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    requireOpen(db);
    const CachedStatements& cache = cachedStatements()[db.connectionName()];
    const bool cached = cache.driver == db.driver() && cache.queries.contains(sql);
    std::shared_ptr<QSqlQuery> query = cachedStatement(db, sql);
    if (!execAgain(*query, params) && cached && !isBusy(query->lastError())) {
        // The connection was closed and opened again since: prepare the statement anew. (A register
        // another desk holds would only keep the operator waiting as long again.)
        query = cachedStatement(db, sql, true);
        execAgain(*query, params);
    }
    if (!query->isActive())
        throw statementFailure(query->lastError(), sql, true);
    return *query;
}

PreparedStatement::PreparedStatement(const QSqlDatabase& db, const QString& sql) : m_sql(sql), m_query(db) {
    requireOpen(db);
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        throw statementFailure(m_query.lastError(), sql, false);
}

QSqlQuery& PreparedStatement::exec(const QVariantList& params) {
    if (!execAgain(m_query, params))
        throw statementFailure(m_query.lastError(), m_sql, true);
    return m_query;
}

void forEachRow(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                const std::function<void(const RowView&)>& each) {
    requireOpen(db);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw statementFailure(query.lastError(), sql, false);
    if (direct::walk(query, params, each))
        return;
    // No row was handed over: the driver runs it, and reports a failure as it always has.
    if (!execAgain(query, params))
        throw statementFailure(query.lastError(), sql, true);
    const RowView row(query);
    while (query.next())
        each(row);
    if (query.lastError().isValid())
        throw statementFailure(query.lastError(), sql, true);
}

QString quotedName(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QStringList tableColumns(const QSqlDatabase& db, const QString& schema, const QString& table) {
    QSqlQuery q =
        execForwardOnly(db, QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), {table, schema});
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

qint64 insertRow(const QSqlDatabase& db, const QString& table, const QVariantMap& columns) {
    QStringList names;
    QVariantList values;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << quotedName(it.key());
        values << it.value();
    }
    return exec(db,
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(quotedName(table), names.join(QStringLiteral(", ")),
                         QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                values)
        .lastInsertId()
        .toLongLong();
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    if (!platformConnections().contains(db.connectionName())) {
        QSqlQuery query = run(db, sql, params, true);
        return query.isSelect() && query.next() ? query.value(0) : QVariant();
    }
    // Look-ups run again and again (a search at every request): prepared once per connection, the
    // value read straight from the engine when it can be.
    if (const auto read = direct::read(*cachedStatement(db, sql), params, 1))
        return read->rows.empty() ? QVariant() : read->rows.front().second.value(0);
    QSqlQuery& query = execCached(db, sql, params);
    QVariant value;
    if (query.isSelect() && query.next())
        value = query.value(0);
    query.finish(); // no read left open on the file
    return value;
}

int schemaVersion(const QSqlDatabase& db) {
    return scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
}

namespace {

// The engine spills a file's pages once more of them than this are held: never. (The connection's
// own switch, PRAGMA cache_spill = OFF, would hold every attached file's pages as well.)
constexpr int kNeverSpill = 2147483647;

// The pages a write changes in `schema` kept in memory until the commit. The engine passes over a
// setting it does not take without a word, so the setting is read back.
void keepPagesUntilCommit(const QSqlDatabase& db, const QString& schema) {
    // A pragma takes no bound parameter; the schema name comes from the program.
    exec(db, QStringLiteral("PRAGMA %1.cache_spill = %2").arg(schema).arg(kNeverSpill));
    QSqlQuery setting = execForwardOnly(db, QStringLiteral("PRAGMA %1.cache_spill").arg(schema));
    if (!setting.next() || setting.value(0).toLongLong() != kNeverSpill)
        throw DatabaseError(dberr::OpenFailed,
                            QStringLiteral("il motore non tiene le pagine in memoria fino al salvataggio"));
}

// A large write's cache of the register: this many times the connection's own (PRAGMA cache_size),
// about 80 MB at the engine's default of 2,000 KiB, the pages it changed let into the file once the
// cache is full. The engine keeps beside the changed pages only as many others as the cache has room
// for: were the changed ones let grow past it, every other page the write reads (the upper pages of
// each tree it walks, the index pages it comes back to) would be read from the file again at each
// use, and written again. What a large write comes back to most is a period of passages deleted: the
// member and badge index entries of every member who came in it. A year of a club of 5,000 members
// who all come every year reaches about 60 MB of them on ten years of history (45 MB on three); with
// 32 MB the deletion read 630,000 pages where it reads 22,000, and took two and a half times as long.
// 80 MB leaves room for about a third more members. A tenth of the members removed in the tables'
// order takes the same time in 32 MB; a removal that reaches further (many members) sets the indexes
// aside instead (Transaction::setIndexesAside), and the engine sorts them again in runs of the
// connection's own cache. A write that changes more pages than the cache holds (members removed)
// takes all of it at its peak, and gives it back once done.
constexpr qint64 kLargeWriteCaches = 40;

qint64 pragmaValue(const QSqlDatabase& db, const QString& pragma) {
    QSqlQuery value = execForwardOnly(db, pragma);
    return value.next() ? value.value(0).toLongLong() : 0;
}

// Whether the connection's file keeps the pages a write changes until its commit: a register.
bool writesKeepTheirPages(const QSqlDatabase& db) {
    return pragmaValue(db, QStringLiteral("PRAGMA main.cache_spill")) == kNeverSpill;
}

// The engine's own rule for the pages a write changed (PRAGMA cache_spill = 1, as a file that spills
// opens with): they go into the file once they fill nine in ten of the cache, so that its last tenth
// keeps what the write reads again at every row, the upper pages of each tree it walks. Let fill the
// whole cache, the changed pages push those out: five members removed from a register of three or
// ten years, their passages reached through the member index, read 1.6 and 1.7 times the pages.
constexpr qint64 kEnginesSpill = 1;

// The register's cache set to `cache` (pages, or KiB when negative, as PRAGMA cache_size takes it),
// the pages a write changed let into the file once `spill` of them are held (as PRAGMA cache_spill
// takes it: the cache itself, or the engine's own rule); both read back. Throws DatabaseError.
void spillPastCache(const QSqlDatabase& db, qint64 cache, qint64 spill) {
    exec(db, QStringLiteral("PRAGMA main.cache_size = %1").arg(cache));
    exec(db, QStringLiteral("PRAGMA main.cache_spill = %1").arg(spill));
    const qint64 taken = pragmaValue(db, QStringLiteral("PRAGMA main.cache_spill"));
    if (pragmaValue(db, QStringLiteral("PRAGMA main.cache_size")) != cache || taken <= 0 ||
        taken >= kNeverSpill)
        throw DatabaseError(dberr::TransactionFailed,
                            QStringLiteral("il motore non scrive le pagine prima del salvataggio"));
}

// Sets a large write going inside its unit, just begun on a register whose own cache is `cache`:
// page 1 journalled first, then the register's pages let into the file past a large write's cache.
// Throws DatabaseError.
void letLargeWriteSpill(const QSqlDatabase& db, qint64 cache) {
    // Page 1 journalled before any other page: its header's user version written as it is. The
    // number comes from the file, never from input.
    exec(db, QStringLiteral("PRAGMA main.user_version = %1")
                 .arg(pragmaValue(db, QStringLiteral("PRAGMA main.user_version"))));
    if (pragmaValue(db, QStringLiteral("PRAGMA main.secure_delete = 1")) != 1)
        throw DatabaseError(dberr::TransactionFailed,
                            QStringLiteral("il motore non sovrascrive i dati cancellati"));
    qint64 large = std::clamp(cache * kLargeWriteCaches, -qint64(kNeverSpill), qint64(kNeverSpill) - 1);
    if (large == 0)
        large = 1;
    spillPastCache(db, large, large);
}

} // namespace

QSqlDatabase openDatabase(const QString& connectionName, const QString& filePath,
                          const std::vector<Migration>& migrations, Spill spill) {
    const QString driver = QStringLiteral("QSQLITE");
    if (QSqlDatabase::contains(connectionName) &&
        QSqlDatabase::database(connectionName, false).driverName() != driver)
        QSqlDatabase::removeDatabase(connectionName); // one that never opens
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(driver, connectionName);
    forgetConnection(connectionName);
    platformConnections().insert(connectionName);
    if (db.isOpen())
        db.close();
    units().remove(connectionName);
    db.setDatabaseName(filePath);
    // Only a start opens a file: what to do once another desk's write is over, or once what the
    // engine refused is seen to, is to start again.
    const auto busyAtOpening = [&](int number, const QString& opening) {
        return DatabaseError(number,
                             QStringLiteral("%1: %2").arg(opening.arg(filePath),
                                                          failureWords(SQLITE_BUSY, FailureMoment::Start)),
                             {}, true, SQLITE_BUSY);
    };
    const auto openFailed = [&](const QString& why, const QString& damage = {}, int code = 0) {
        db.close();
        return DatabaseError(dberr::OpenFailed,
                             QStringLiteral("Impossibile aprire il database '%1': %2").arg(filePath, why),
                             damage, false, code);
    };
    if (QFileInfo(filePath).isDir())
        throw openFailed(QStringLiteral("al suo posto c'è una cartella"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        throw openFailed(failureWords(error, FailureMoment::Start), {}, extendedEngineCode(error));
    }
    // The connection waits for another desk's lock, under the busy pointer.
    waitWhenBusy(db, databaseBusyTimeoutMs());

    // SQLite opens lazily: a file that is not a database only shows it at the first read.
    int version = 0;
    try {
        // The rollback journal's deletion is the commit itself: the folder is synced after it too, or a
        // power cut just after a payment was reported saved can take it back, receipt number and all.
        exec(db, QStringLiteral("PRAGMA synchronous = EXTRA"));
        // No page reaches the file before the commit, and the commit journals page 1 (its change
        // counter) before it writes any; a large write journals page 1 first, and only then lets its
        // pages into the file (Transaction::Large): every journal a write of this program leaves hot
        // holds the page 1 the file had, which is how the next start tells the file's own journal
        // from another version's.
        if (spill == Spill::Never)
            keepPagesUntilCommit(db, QStringLiteral("main"));
        // What the engine sorts past its cache (an index a migration makes, or a large write makes
        // again) goes into files of the system's temporary folder, never into memory without bound,
        // nor beside the database on the share.
        exec(db, QStringLiteral("PRAGMA temp_store = FILE"));
        version = schemaVersion(db);
    } catch (const DatabaseError& e) {
        if (e.busy()) {
            db.close();
            throw busyAtOpening(dberr::OpenFailed, QStringLiteral("Impossibile aprire il database '%1'"));
        }
        throw openFailed(failureWords(e, FailureMoment::Start), e.damage(), e.extendedCode());
    }

    std::vector<const Migration*> pending;
    for (const Migration& m : migrations)
        if (m.version > version)
            pending.push_back(&m);
    if (pending.empty())
        return db;

    try {
        Transaction unit(db, Transaction::Large);
        unit.useOwnCache(); // the migrations mostly make indexes, each page written once
        for (const Migration* m : pending) {
            for (const QString& statement : m->statements) {
                try {
                    exec(db, statement);
                } catch (const DatabaseError& e) {
                    throw DatabaseError(dberr::MigrationFailed,
                                        QStringLiteral("Aggiornamento del database alla versione %1 non "
                                                       "riuscito: %2")
                                            .arg(m->version)
                                            .arg(failureWords(e, FailureMoment::Start)),
                                        e.damage(), e.busy(), e.extendedCode());
                }
            }
            // A pragma takes no bound parameter; the number comes from the program, never from input.
            exec(db, QStringLiteral("PRAGMA user_version = %1").arg(m->version));
        }
        unit.commit();
    } catch (const DatabaseError& e) {
        db.close();
        // Another desk's write holding the file: the update waits for the next start.
        if (e.busy())
            throw busyAtOpening(
                dberr::MigrationFailed,
                QStringLiteral("Impossibile aggiornare il database '%1' alla nuova versione del "
                               "programma"));
        if (e.number() == dberr::MigrationFailed)
            throw;
        throw DatabaseError(dberr::MigrationFailed,
                            QStringLiteral("Aggiornamento del database alla nuova versione del programma non "
                                           "riuscito: %1")
                                .arg(failureWords(e, FailureMoment::Start)),
                            e.damage(), false, e.extendedCode());
    }
    return db;
}

namespace {

// The driver of a connection that never opens.
class UnopenedDriver : public QSqlDriver {
public:
    bool hasFeature(DriverFeature) const override { return false; }
    bool open(const QString&, const QString&, const QString&, const QString&, int, const QString&) override {
        setLastError(QSqlError(QStringLiteral("il database non è stato aperto all'avvio"), QString(),
                               QSqlError::ConnectionError));
        setOpenError(true);
        return false;
    }
    void close() override {}
    QSqlResult* createResult() const override { return nullptr; }
};

} // namespace

void addUnopenedDatabase(const QString& connectionName, const QString& filePath) {
    closeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(new UnopenedDriver, connectionName);
    db.setDatabaseName(filePath);
}

void closeDatabase(const QString& connectionName) {
    forgetConnection(connectionName);
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    units().remove(connectionName);
    QSqlDatabase::removeDatabase(connectionName);
}

namespace {

// The driver's failure of its own begin or commit, with the engine's code, which the driver leaves
// out: the engine's last answer on the connection, nothing having run on it since.
QSqlError withEngineCode(const QSqlDatabase& db) {
    const QSqlError error = db.lastError();
    sqlite3* connection = engineHandle(db);
    if (engineCode(error) != 0 || !connection)
        return error;
    return QSqlError(error.driverText(), error.databaseText(), error.type(),
                     QString::number(sqlite3_errcode(connection)));
}

// The driver's own begin is a deferred one; the immediate begin goes through a statement, and the
// driver's commit and rollback end it alike. The engine's failure when it fails.
std::optional<QSqlError> beginUnit(QSqlDatabase& db, Transaction::Begin begin) {
    if (begin == Transaction::Deferred)
        return db.transaction() ? std::nullopt : std::optional<QSqlError>(withEngineCode(db));
    // A large write is an immediate one.
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return std::nullopt;
    return query.lastError();
}

} // namespace

Transaction::Transaction(const QSqlDatabase& db, Begin begin) : m_db(db) {
    UnitState& state = units()[m_db.connectionName()];
    if (state.depth == 0) {
        if (!m_db.isOpen()) {
            units().remove(m_db.connectionName());
            throw notOpenFailure(m_db);
        }
        if (const std::optional<QSqlError> failure = beginUnit(m_db, begin)) {
            units().remove(m_db.connectionName());
            throw engineFailure(dberr::TransactionFailed,
                                QStringLiteral("Impossibile iniziare la transazione"), *failure);
        }
        state.doomed = false;
        m_outer = true;
        try {
            if (begin == Large && writesKeepTheirPages(m_db)) {
                m_ownCache = pragmaValue(m_db, QStringLiteral("PRAGMA main.cache_size"));
                m_spills = true; // the settings are put back however the rest goes
                letLargeWriteSpill(m_db, m_ownCache);
            }
        } catch (const DatabaseError& e) {
            m_db.rollback();
            units().remove(m_db.connectionName());
            endLargeWrite();
            throw DatabaseError(dberr::TransactionFailed,
                                QStringLiteral("Impossibile iniziare la transazione: %1")
                                    .arg(failureWords(e, FailureMoment::Operation)),
                                e.damage(), e.busy(), e.extendedCode());
        }
    }
    ++units()[m_db.connectionName()].depth;
}

Transaction::~Transaction() {
    auto it = units().find(m_db.connectionName());
    if (it == units().end())
        return; // the connection was closed or reopened meanwhile
    if (!m_done) {
        if (m_outer)
            m_db.rollback();
        else
            it->doomed = true;
    }
    if (--it->depth <= 0)
        units().erase(it);
    endLargeWrite();
}

void Transaction::endLargeWrite() {
    m_aside.clear();
    if (!std::exchange(m_spills, false))
        return;
    try {
        exec(m_db, QStringLiteral("PRAGMA main.cache_size = %1").arg(m_ownCache));
        keepPagesUntilCommit(m_db, QStringLiteral("main"));
    } catch (const DatabaseError& e) {
        // No later write may put pages into the register before its commit: the connection is
        // closed, and its next use says so.
        qWarning().noquote() << "database:" << e.description();
        m_db.close();
    }
    giveBackFreedMemory();
}

void Transaction::commit() {
    if (m_done)
        return;
    if (!m_outer) {
        m_done = true;
        return;
    }
    auto it = units().find(m_db.connectionName());
    if (it != units().end() && it->doomed) {
        m_db.rollback();
        m_done = true;
        endLargeWrite();
        throw DatabaseError(dberr::TransactionFailed,
                            QStringLiteral("Una parte dell'operazione non è stata completata: nessuna "
                                           "modifica è stata salvata."));
    }
    // The indexes set aside, made again before the commit; a failure leaves the unit to its rollback.
    if (!m_aside.empty())
        useOwnCache();
    for (const IndexAside& index : m_aside)
        exec(m_db, index.sql);
    if (!m_db.commit())
        throw engineFailure(dberr::TransactionFailed, QStringLiteral("Impossibile salvare le modifiche"),
                            withEngineCode(m_db));
    m_done = true;
    endLargeWrite();
}

void Transaction::useOwnCache() {
    if (m_spills)
        spillPastCache(m_db, m_ownCache, kEnginesSpill);
}

void Transaction::setIndexesAside(const QStringList& tables) {
    if (!m_outer || !m_spills || m_done)
        return;
    for (const QString& table : tables) {
        // The indexes made by CREATE INDEX, not UNIQUE, with their text, in the order they were made.
        QSqlQuery found = execForwardOnly(
            m_db,
            QStringLiteral("SELECT m.name, m.sql FROM main.sqlite_master m "
                           "JOIN pragma_index_list(?, 'main') l ON l.name = m.name "
                           "WHERE m.type = 'index' AND m.sql IS NOT NULL AND l.origin = 'c' AND "
                           "l.\"unique\" = 0 AND m.sql NOT LIKE '%UNIQUE%' ORDER BY m.rowid"),
            {table});
        std::vector<IndexAside> indexes;
        while (found.next())
            indexes.push_back({found.value(0).toString(), found.value(1).toString()});
        found.finish();
        for (IndexAside& index : indexes) {
            exec(m_db, QStringLiteral("DROP INDEX main.") + quotedName(index.name));
            m_aside.push_back(std::move(index));
        }
    }
}

AttachedDatabase::AttachedDatabase(const QSqlDatabase& db, const QString& filePath, const QString& alias)
    : m_db(db), m_alias(alias) {
    exec(m_db, QStringLiteral("ATTACH DATABASE ? AS ") + m_alias, {filePath});
    try {
        keepPagesUntilCommit(m_db, m_alias);
    } catch (const DatabaseError&) {
        exec(m_db, QStringLiteral("DETACH DATABASE ") + m_alias);
        throw;
    }
}

AttachedDatabase::~AttachedDatabase() {
    try {
        exec(m_db, QStringLiteral("DETACH DATABASE ") + m_alias);
    } catch (const DatabaseError&) {
        // Already logged; a later attach under the same alias fails and is reported there.
    }
}

ReadOnlyConnection::ReadOnlyConnection(const QString& connectionName, const QString& filePath,
                                       int busyTimeoutMs)
    : m_name(connectionName) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    m_db.setDatabaseName(filePath);
    QString options = QStringLiteral("QSQLITE_OPEN_READONLY");
    if (busyTimeoutMs > 0)
        options += QStringLiteral(";QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    m_db.setConnectOptions(options);
    platformConnections().insert(connectionName);
}

bool ReadOnlyConnection::open() {
    if (!m_db.open())
        return false;
    waitWhenBusy(m_db, busyTimeout(m_db));
    return true;
}

ReadOnlyConnection::~ReadOnlyConnection() {
    forgetConnection(m_name);
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

sqlite3* engineHandle(const QSqlDatabase& db) {
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool opensFileItself(const QSqlDatabase& db, const QString& path) {
    sqlite3* connection = engineHandle(db);
    if (!connection)
        return false;
    const char* opened = sqlite3_db_filename(connection, "main");
    if (!opened)
        return false;
    // The engine names the file by its folder's real path and the name it reached: a link's target's.
    const QFileInfo named(path);
    const QString folder = QFileInfo(named.absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && QString::fromLocal8Bit(opened) == QDir(folder).filePath(named.fileName());
}

} // namespace platform
