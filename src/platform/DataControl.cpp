#include "DataControl.h"

#include "Database.h"
#include "DirectRead.h"
#include "Values.h"

#include <QLocale>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <algorithm>
#include <limits>

#include <sqlite3.h>

namespace platform {

namespace {

// The rowid travels with every row read under this name and is taken out of the visible fields.
const char* const kRowidName = "__dc_rowid";
const QString kRowidColumn = QString::fromLatin1(kRowidName);

int indexOf(const QSqlRecord& record, const QString& name) {
    for (int i = 0; i < record.count(); ++i)
        if (sameName(record.fieldName(i), name))
            return i;
    return -1;
}

// --- Reading a query text just enough to tell whether it reads a single table ---

struct Token {
    enum Kind { Word, Identifier, String, Symbol } kind;
    QString text; // a word or an identifier without its quotes
    qsizetype start;
};

std::vector<Token> tokenize(const QString& sql) {
    std::vector<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    const auto closing = [&](QChar open) -> QChar { return open == '[' ? QChar(']') : open; };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const QChar close = closing(c);
            const qsizetype start = i++;
            QString text;
            while (i < n) {
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < n && sql[i + 1] == close) { // doubled quote
                        text += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            tokens.push_back({c == '\'' ? Token::String : Token::Identifier, text, start});
        } else if (c.isLetterOrNumber() || c == '_' || c == '$') {
            const qsizetype start = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == '_' || sql[i] == '$'))
                ++i;
            tokens.push_back({Token::Word, sql.mid(start, i - start), start});
        } else {
            tokens.push_back({Token::Symbol, QString(c), i++});
        }
    }
    return tokens;
}

bool isWord(const Token& t, std::initializer_list<const char*> words) {
    if (t.kind != Token::Word)
        return false;
    for (const char* w : words)
        if (sameName(t.text, QLatin1String(w)))
            return true;
    return false;
}

struct SingleTable {
    QString name;      // as the query writes it
    QString qualifier; // the alias, or the table name, quoted
    qsizetype fromAt = -1;
};

// The table of a plain single-table SELECT, or nothing.
std::optional<SingleTable> singleTable(const QString& sql) {
    const std::vector<Token> t = tokenize(sql);
    if (t.empty() || !isWord(t[0], {"SELECT"}))
        return std::nullopt;
    if (t.size() > 1 && isWord(t[1], {"DISTINCT"}))
        return std::nullopt;
    int depth = 0;
    size_t i = 1;
    for (; i < t.size(); ++i) {
        if (t[i].kind == Token::Symbol && t[i].text == "(")
            ++depth;
        else if (t[i].kind == Token::Symbol && t[i].text == ")")
            --depth;
        else if (depth == 0 && isWord(t[i], {"FROM"}))
            break;
        else if (depth == 0 && i + 1 < t.size() && t[i + 1].text == "(" &&
                 isWord(t[i], {"count", "sum", "avg", "min", "max", "total", "group_concat", "string_agg"}))
            return std::nullopt; // one row made of many
    }
    if (i + 1 >= t.size())
        return std::nullopt;
    SingleTable found;
    found.fromAt = t[i].start;
    const Token& table = t[++i];
    if (table.kind != Token::Word && table.kind != Token::Identifier)
        return std::nullopt;
    found.name = table.text;
    found.qualifier = quotedName(table.text);
    ++i;
    const std::initializer_list<const char*> clauses{"WHERE", "ORDER", "LIMIT"};
    if (i < t.size() && isWord(t[i], {"AS"}) && i + 1 < t.size()) {
        found.qualifier = quotedName(t[i + 1].text);
        i += 2;
    } else if (i < t.size() && (t[i].kind == Token::Identifier || t[i].kind == Token::Word) &&
               !isWord(t[i], clauses) &&
               !isWord(t[i], {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER", "GROUP",
                              "HAVING", "UNION", "INTERSECT", "EXCEPT", "WINDOW", "INDEXED", "NOT"})) {
        found.qualifier = quotedName(t[i].text);
        ++i;
    }
    if (i < t.size() && !isWord(t[i], clauses) && t[i].text != ";")
        return std::nullopt; // a join, a list of tables, a schema name, GROUP BY, ...
    depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i].text == "(" && t[i].kind == Token::Symbol)
            ++depth;
        else if (t[i].text == ")" && t[i].kind == Token::Symbol)
            --depth;
        else if (depth == 0 && isWord(t[i], {"GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "WINDOW"}))
            return std::nullopt;
    }
    return found;
}

// The stored name of a table (or view), found without regard to case.
std::optional<std::pair<QString, bool>> findTable(const QSqlDatabase& db, const QString& name) {
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view')"));
    while (q.next())
        if (sameName(q.value(0).toString(), name))
            return std::make_pair(q.value(0).toString(), q.value(1).toString() == QLatin1String("table"));
    return std::nullopt;
}

// The column's affinity from its declared type, by SQLite's rules (NUMERIC counts as other).
using Affinity = ColumnStorage;

Affinity affinityOf(const QString& declared) {
    using A = Affinity;
    const QString t = declared.toUpper();
    const auto has = [&](const char* part) { return t.contains(QLatin1String(part)); };
    if (has("INT"))
        return A::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return A::Text;
    if (t.isEmpty() || has("BLOB"))
        return A::Other;
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return A::Real;
    return A::Other;
}

// The value rules of the finds (what is null, what is a number, when two values are the same) are
// platform::valuesEqual's; the conditions a find hands to the database (sameValueCondition) must
// agree with them.

// Throws the failure that stopped the driver's walk of a select's rows, if one did: rows that
// stopped early are never taken for all of them.
void requireWholeWalk(const QSqlQuery& q, const QString& sql) {
    if (q.lastError().isValid())
        throw statementFailure(q.lastError(), sql, true);
}

// The rows of a select that reads the rowid first and then `fields` values, each with its key.
std::vector<std::pair<qint64, QVariantList>> keyedRows(QSqlQuery& q, int fields) {
    std::vector<std::pair<qint64, QVariantList>> rows;
    while (q.next()) {
        QVariantList values;
        values.reserve(fields);
        for (int i = 1; i <= fields; ++i)
            values.append(q.value(i));
        rows.emplace_back(q.value(0).toLongLong(), std::move(values));
    }
    requireWholeWalk(q, q.lastQuery());
    return rows;
}

// How many rows a predicate find reads at once, and how many a move reads ahead: many when the
// control is being stepped through, a few after a jump (each read costs about as much as 15 rows).
// A one-table query reads its first rows whole at refresh, which is all of them for most (a
// member's payments or subscriptions); a longer one reads the keys of its first rows, or of all of
// them where the engine sorted them, and the keys of the rest a page at a time.
constexpr size_t kBatchRows = 1000;
constexpr size_t kStepRows = 50;
constexpr size_t kJumpRows = 4;
constexpr size_t kFirstRows = 16;
constexpr size_t kFindAhead = 16;
constexpr size_t kKeyPage = 4096;
constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
constexpr qint64 kHighest = std::numeric_limits<qint64>::max();

// --- field = value as a condition of the database, agreeing with valuesEqual() ---

QVariant fromSqlite(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return {};
    }
}

void sameValueFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_result_int(context, valuesEqual(fromSqlite(argv[0]), fromSqlite(argv[1])) ? 1 : 0);
}

const char* const kSameValueFunction = "dc_same_value";

// The comparisons the database cannot make itself (Unicode case, numbers against text) go through
// the same C++ rule as a function of the connection.
void registerSameValue(const QSqlDatabase& db) {
    sqlite3* connection = engineHandle(db);
    if (!connection)
        throw DatabaseError(dberr::StatementFailed, QStringLiteral("Connessione al database non valida."));
    if (sqlite3_create_function_v2(connection, kSameValueFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, sameValueFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError(dberr::StatementFailed, QStringLiteral("Funzione di confronto non disponibile."));
}

struct Condition {
    QString sql;
    QVariantList params;
    bool needsFunction = false;
};

bool isAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; });
}

// column = value by valuesEqual(), written so that the plain cases use the column's index: a number
// in a number column, ASCII text without regard to case. The rest call the rule itself.
Condition sameValueCondition(const QString& column, Affinity affinity, const QVariant& value) {
    const bool numberColumn = affinity == Affinity::Integer || affinity == Affinity::Real;
    if (isNullValue(value))
        return {column + QStringLiteral(" IS NULL"), {}};
    if (isNumber(value) && numberColumn)
        return {column + QStringLiteral(" = ?"),
                {value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value}};
    const bool text = value.typeId() == QMetaType::QString;
    if (text && numberColumn) {
        // A number column holds numbers and text that is no number: a number in text compares
        // with the first as a number, and with the second never.
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok)
            return {column + QStringLiteral(" = ?"), {number}};
    }
    if (text && (numberColumn || affinity == Affinity::Text) && isAscii(value.toString()))
        return {column + QStringLiteral(" = ? COLLATE NOCASE"), {value}};
    return {QStringLiteral("%1(%2, ?)").arg(QLatin1String(kSameValueFunction), column), {value}, true};
}

// field = value on one of the source's columns, its comparison function registered when needed.
template <typename Columns>
Condition fieldCondition(const QSqlDatabase& db, const Columns& columns, const QString& name,
                         const QVariant& value) {
    Affinity affinity = Affinity::Other;
    for (const auto& c : columns)
        if (sameName(c.name, name))
            affinity = affinityOf(c.type);
    Condition cond = sameValueCondition(quotedName(name), affinity, value);
    if (cond.needsFunction)
        registerSameValue(db);
    return cond;
}

// Rows deleted through data controls: the other controls over the same table keep counting them,
// without values, until they are refreshed.
struct Tombstone {
    QString table;
    qint64 key;
    quint64 generation;
    const DataControl* by;
};

std::vector<Tombstone>& tombstones() {
    static std::vector<Tombstone> list;
    return list;
}

quint64& lastGeneration() {
    static quint64 generation = 0;
    return generation;
}

// Runs a select whose rows are read once, front to back: the driver then keeps no copy of them.
QSqlQuery readOnce(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {}) {
    return execForwardOnly(db, sql, params);
}

} // namespace

// A select prepared once per control and run again with new values: a card reloads the same few
// statements at every move. `again`: prepared anew, the connection having been opened again since.
DataControl::Statement& DataControl::statement(const QSqlDatabase& db, const QString& sql, bool again) const {
    auto it = m_statements.find(sql);
    if (!again && it != m_statements.end() && it->driver == db.driver())
        return *it;
    if (m_statements.size() >= 16)
        m_statements.clear();
    auto query = std::make_shared<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        throw statementFailure(query->lastError(), sql, false);
    return *m_statements.insert(sql, {db.driver(), query, {}, false, std::nullopt});
}

std::shared_ptr<QSqlQuery> DataControl::run(const QString& sql, const QVariantList& params) const {
    const QSqlDatabase db = database();
    const auto found = m_statements.constFind(sql);
    const bool cached = found != m_statements.cend() && found->driver == db.driver();
    std::shared_ptr<QSqlQuery> query = statement(db, sql).query;
    if (!execAgain(*query, params) && cached && !isBusy(query->lastError())) {
        // The connection was opened again since: prepare the statement anew. (A register another
        // desk holds would only keep the operator waiting as long again.)
        query = statement(db, sql, true).query;
        execAgain(*query, params);
    }
    if (!query->isActive())
        throw statementFailure(query->lastError(), sql, true);
    return query;
}

// The rows of a select that reads the rowid first and then the source's fields, each with its key.
std::vector<std::pair<qint64, QVariantList>> DataControl::readKeyed(const QString& sql,
                                                                    const QVariantList& params) const {
    if (std::optional<direct::Rows> read =
            direct::read(*statement(database(), sql).query, params, SIZE_MAX, {0}))
        return std::move(read->rows);
    const std::shared_ptr<QSqlQuery> q = run(sql, params);
    return keyedRows(*q, m_src.fields.count());
}

// The table's highest key now, or nothing for an empty table.
std::optional<qint64> DataControl::highestKey() const {
    const QString sql = QStringLiteral("SELECT max(rowid) FROM %1").arg(quotedName(m_src.table));
    if (const std::optional<direct::Rows> read = direct::read(*statement(database(), sql).query, {})) {
        if (read->rows.empty() || read->rows.front().second.value(0).isNull())
            return std::nullopt;
        return read->rows.front().second.value(0).toLongLong();
    }
    const auto max = run(sql);
    const std::optional<qint64> key =
        max->next() && !max->value(0).isNull() ? std::optional(max->value(0).toLongLong()) : std::nullopt;
    max->finish();
    return key;
}

std::vector<DataControl*>& DataControl::liveControls() {
    static std::vector<DataControl*> controls;
    return controls;
}

DataControl::DataControl(QObject* parent) : QObject(parent) {
    liveControls().push_back(this);
}

DataControl::~DataControl() {
    auto& controls = liveControls();
    controls.erase(std::remove(controls.begin(), controls.end(), this), controls.end());
}

bool DataControl::sameValue(const QVariant& stored, const QVariant& sought) {
    return valuesEqual(stored, sought);
}

void DataControl::setConnection(const QString& connectionName) {
    m_connection = connectionName;
}

void DataControl::setRecordSource(const QString& tableOrQuery, const QVariantList& params) {
    m_source = tableOrQuery;
    m_params = params;
}

QSqlDatabase DataControl::database() const {
    QSqlDatabase db =
        QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false) : QSqlDatabase();
    if (!db.isOpen())
        throw notOpenFailure(db, m_connection);
    return db;
}

QString DataControl::tableId() const {
    return m_src.file + u'|' + m_src.table.toCaseFolded();
}

// The table, columns and fields behind the source, looked up once: a card reloads its controls at
// every move with the same sources.
const DataControl::Source& DataControl::resolve(const QSqlDatabase& db) {
    if (m_src.resolved && m_src.connection == m_connection && m_src.text == m_source &&
        m_src.file == db.databaseName())
        return m_src;
    Source s;
    s.connection = m_connection;
    s.text = m_source;
    s.file = db.databaseName();
    const QString source = m_source.trimmed();
    if (std::none_of(source.begin(), source.end(), [](QChar c) { return c.isSpace(); })) {
        const auto found = findTable(db, source);
        if (!found)
            throw DatabaseError(dberr::UnknownTable,
                                QStringLiteral("La tabella '%1' non esiste.").arg(source));
        if (found->second) {
            s.table = found->first;
            s.isTable = true;
        } else {
            s.keyedSql =
                QStringLiteral("SELECT * FROM %1").arg(quotedName(found->first)); // a view: read whole
        }
    } else if (const auto single = singleTable(source)) {
        const auto found = findTable(db, single->name);
        if (found && found->second) {
            s.table = found->first;
            s.keyedSql = source.left(single->fromAt) +
                         QStringLiteral(", %1.rowid AS %2 ").arg(single->qualifier, kRowidColumn) +
                         source.mid(single->fromAt);
        }
    }
    if (!s.table.isEmpty()) {
        QSqlQuery info =
            readOnce(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {s.table});
        while (info.next())
            s.columns.push_back({info.value(0).toString(), info.value(1).toString()});
    }
    if (s.isTable) {
        s.fields = readOnce(db, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quotedName(s.table))).record();
        s.fields.clearValues();
    }
    s.resolved = true;
    m_src = std::move(s);
    m_fieldIndex.clear();
    return m_src;
}

void DataControl::refresh() {
    const QSqlDatabase db = database();
    m_src.resolved = m_src.resolved && m_src.text == m_source && m_src.connection == m_connection;
    const Source& src = resolve(db);

    dropPending();
    m_noMatch = false;
    m_window.clear();
    m_windowRows.clear();
    m_windowLow = 1;
    m_windowHigh = 0;
    m_singleKey.reset();
    m_count.reset();
    m_position.reset();
    m_findAhead.reset();
    m_keys.clear();
    m_wholeRows.clear();
    m_keyIndex.clear();
    m_keysComplete = true;
    m_keysStepped = 0;
    m_keysMark.reset();
    m_added.clear();
    m_pos = -1;
    m_deleted = false;

    if (src.isTable) {
        m_maxKey = highestKey().value_or(kLowest);
        m_generation = lastGeneration();
        m_readAhead = kJumpRows;
        tableMove(neighbour(kLowest, 1, true, kJumpRows), 1, false, State::Empty);
        return;
    }

    const QString sql = src.keyedSql.isEmpty() ? m_source : src.keyedSql;
    m_keyed = !src.table.isEmpty();
    if (m_keyed)
        refreshList(sql);
    else if (!refreshDirect(sql))
        refreshThroughDriver(sql);
    listMove(0, 1, true); // stands on the rows just read, without reading them again
    m_readAhead = kJumpRows;
}

// A refresh of a query read whole, its rows read from the engine. False, having changed nothing, when
// the driver must run it (a value or an error the driver handles).
bool DataControl::refreshDirect(const QString& sql) {
    Statement& kept = statement(database(), sql);
    std::optional<direct::Rows> read = direct::read(*kept.query, m_params, SIZE_MAX, {}, true);
    if (!read)
        return false;
    auto shape = kept.fields.constFind(read->shape);
    if (shape == kept.fields.cend()) {
        // The fields as the driver makes them for this shape of run, asked of it once.
        if (!execAgain(*kept.query, m_params))
            return false;
        const QByteArray ran = direct::shapeOf(*kept.query);
        const QSqlRecord fields = shownFields(kept.query->record()).first;
        kept.query->finish();
        if (kept.fields.size() >= 16)
            kept.fields.clear();
        kept.fields.insert(ran, fields);
        shape = kept.fields.constFind(read->shape);
        if (shape == kept.fields.cend())
            return false; // the rows changed in between
    }
    useFields(*shape);
    for (auto& [key, values] : read->rows)
        addRow(key, std::move(values));
    return true;
}

// The fields of a run without the column of the rows' keys, and where that column was.
std::pair<QSqlRecord, int> DataControl::shownFields(QSqlRecord fields) const {
    const int keyAt = m_keyed ? fields.indexOf(kRowidColumn) : -1;
    if (keyAt >= 0)
        fields.remove(keyAt);
    fields.clearValues();
    return {fields, keyAt};
}

// The same statement again (a card's reload) keeps its fields and their look-up table.
void DataControl::useFields(const QSqlRecord& fields) {
    if (!(fields == m_src.fields)) {
        m_src.fields = fields;
        m_fieldIndex.clear();
    }
}

// A row read at refresh: by its key for a one-table query, by its place for one read whole.
void DataControl::addRow(qint64 key, QVariantList&& values) {
    if (m_keyed) {
        m_keys.push_back(key);
        m_window.insert(key, std::move(values));
    } else {
        m_keys.push_back(static_cast<qint64>(m_keys.size()));
        m_wholeRows.push_back(std::move(values));
    }
}

// A query read whole through the driver, which reports a failure as it always has.
void DataControl::refreshThroughDriver(const QString& sql) {
    const std::shared_ptr<QSqlQuery> q = run(sql, m_params);
    const QSqlRecord fields = shownFields(q->record()).first;
    useFields(fields);
    while (q->next()) {
        QVariantList values;
        values.reserve(fields.count());
        for (int i = 0; i < fields.count(); ++i)
            values.append(q->value(i));
        addRow(0, std::move(values));
    }
    requireWholeWalk(*q, sql);
}

// A one-table query: the keys of its rows in its order, the first rows whole. A list known to be
// short (a member's payments) is read whole, in one run. A longer one takes the keys of the rows there
// now, up to the table's highest key, so that rows added later stay out. Where the engine sorts every
// row before handing over the first, every key is read at once, from a statement that sorts the keys
// alone (reading them later would sort them all again), and the first rows by their keys; otherwise
// the keys of the first rows come with them, and the rest are read a page at a time when needed. No
// statement stays open once this returns.
void DataControl::refreshList(const QString& sql) {
    const bool few = statement(database(), sql).fewRows;
    direct::List read;
    QSqlRecord fields;
    if (few) {
        read = readList(sql, m_params, {0, kFirstRows, kFirstRows, kHighest}, &fields);
        if (read.more) // grown long since: read as a long list
            statement(database(), sql).fewRows = false;
    }
    if (!few || read.more) {
        m_maxKey = highestKey().value_or(kLowest);
        if (sortsEveryRow(sql)) {
            read = readList(QStringLiteral("SELECT %1 FROM (%2)").arg(kRowidColumn, sql), m_params,
                            {0, 0, SIZE_MAX, m_maxKey});
            QVariantList params = m_params;
            for (size_t i = 0; i < read.keys.size() && i < kFirstRows; ++i)
                params << read.keys[i];
            read.rows = readList(keyedRowsSql(static_cast<size_t>(params.size() - m_params.size())), params,
                                 {0, kFirstRows, SIZE_MAX, kHighest}, &fields)
                            .rows;
        } else {
            read = readList(sql, m_params, {0, kFirstRows, kFirstRows, m_maxKey}, &fields);
        }
    }
    useFields(fields);
    m_keys = std::move(read.keys);
    m_keysStepped = read.stepped;
    m_keysComplete = !read.more;
    m_keysMark = read.mark;
    for (auto& [key, values] : read.rows)
        m_window.insert(key, std::move(values));
    statement(database(), sql).fewRows = m_keysComplete && m_keys.size() <= kFirstRows;
}

// Whether the engine sorts every row of the statement before handing over the first: no index gives
// its order. Asked of the engine's plan once.
bool DataControl::sortsEveryRow(const QString& sql) const {
    Statement& kept = statement(database(), sql);
    if (!kept.sortsEveryRow) {
        bool every = false;
        QSqlQuery plan = readOnce(database(), QStringLiteral("EXPLAIN QUERY PLAN ") + sql, m_params);
        while (plan.next())
            every = every || plan.value(3).toString() == QLatin1String("USE TEMP B-TREE FOR ORDER BY");
        requireWholeWalk(plan, plan.lastQuery());
        statement(database(), sql).sortsEveryRow = every;
        return every;
    }
    return *kept.sortsEveryRow;
}

// A run of the list's statement (see direct::list), straight from the engine or, where the driver must
// run it, through the driver. With `fields`, those of the rows read whole as the driver gives them.
direct::List DataControl::readList(const QString& sql, const QVariantList& params,
                                   const direct::ListRead& how, QSqlRecord* fields) const {
    Statement& kept = statement(database(), sql);
    // The first run here goes through the driver, whose fields are then known for its shape of run.
    if (!fields || !kept.fields.isEmpty()) {
        if (std::optional<direct::List> read = direct::list(*kept.query, params, {-1, kRowidName}, how)) {
            if (!fields)
                return std::move(*read);
            if (const auto shape = kept.fields.constFind(read->shape); shape != kept.fields.cend()) {
                *fields = *shape;
                return std::move(*read);
            }
        }
    }
    return listThroughDriver(sql, params, how, fields);
}

// The same through the driver, which reports a failure as it always has; the statement is finished
// before this returns, whatever was read of it.
direct::List DataControl::listThroughDriver(const QString& sql, const QVariantList& params,
                                            const direct::ListRead& how, QSqlRecord* fields) const {
    const std::shared_ptr<QSqlQuery> q = run(sql, params);
    const auto [shown, keyAt] = shownFields(q->record());
    if (fields) {
        *fields = shown;
        Statement& kept = statement(database(), sql);
        if (kept.fields.size() >= 16)
            kept.fields.clear();
        kept.fields.insert(direct::shapeOf(*q), shown);
    }
    direct::List read;
    for (size_t passed = 0; q->next();) {
        if (passed < how.skip) {
            ++passed;
            continue;
        }
        if (read.keys.size() == how.keys) {
            read.more = true;
            break;
        }
        ++read.stepped;
        const qint64 key = q->value(keyAt).toLongLong();
        if (key > how.highest)
            continue;
        if (read.rows.size() < how.withValues) {
            QVariantList values;
            values.reserve(shown.count());
            for (int i = 0; i <= shown.count(); ++i)
                if (i != keyAt)
                    values.append(q->value(i));
            read.rows.emplace_back(key, std::move(values));
        }
        read.keys.push_back(key);
    }
    const QSqlError error = q->lastError();
    q->finish();
    if (error.isValid())
        throw statementFailure(error, sql, true);
    read.mark = direct::markOf(*q);
    return read;
}

// --- Tables ---

// Made again only when the fields change: every read of a table's rows names them.
QString DataControl::columnList() const {
    if (m_columnList.isEmpty() || !(m_columnListFields == m_src.fields)) {
        QStringList columns;
        for (int i = 0; i < m_src.fields.count(); ++i)
            columns << quotedName(m_src.fields.fieldName(i));
        m_columnList = columns.join(QStringLiteral(", "));
        m_columnListFields = m_src.fields;
    }
    return m_columnList;
}

// Reads up to count stored rows from the key on (inclusive) or past it, in the direction given;
// they become the window, which then covers every stored key between the ends it reached.
void DataControl::readWindow(qint64 from, int direction, size_t count, bool inclusive) const {
    const QString op = direction > 0 ? (inclusive ? ">=" : ">") : (inclusive ? "<=" : "<");
    const QString sql = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid %3 ? AND rowid <= ? "
                                       "ORDER BY rowid %4 LIMIT %5")
                            .arg(columnList(), quotedName(m_src.table), op, direction > 0 ? "" : "DESC")
                            .arg(count);
    std::vector<std::pair<qint64, QVariantList>> rows = readKeyed(sql, {from, m_maxKey});
    const bool reachedEnd = rows.size() < count;
    if (direction > 0) {
        m_windowLow = inclusive ? from : from + 1;
        m_windowHigh = reachedEnd ? kHighest : rows.back().first;
    } else {
        std::reverse(rows.begin(), rows.end());
        m_windowHigh = inclusive ? from : from - 1;
        m_windowLow = reachedEnd ? kLowest : rows.front().first;
    }
    m_windowRows = std::move(rows);
}

// The next (or previous) stored key of the refresh, from the window or by reading one.
std::optional<qint64> DataControl::storedNeighbour(qint64 key, int direction, bool inclusive,
                                                   size_t count) const {
    const qint64 start =
        inclusive ? key
                  : (direction > 0 ? (key == kHighest ? key : key + 1) : (key == kLowest ? key : key - 1));
    const auto byKey = [](const std::pair<qint64, QVariantList>& row, qint64 k) { return row.first < k; };
    // nothing: not covered; an empty optional inside: covered, no such row.
    const auto lookup = [&]() -> std::optional<std::optional<qint64>> {
        if (start < m_windowLow || start > m_windowHigh)
            return std::nullopt;
        if (direction > 0) {
            const auto it = std::lower_bound(m_windowRows.begin(), m_windowRows.end(), start, byKey);
            if (it != m_windowRows.end())
                return std::optional<qint64>(it->first);
            return m_windowHigh == kHighest ? std::optional<std::optional<qint64>>(std::optional<qint64>())
                                            : std::nullopt;
        }
        auto it = std::lower_bound(m_windowRows.begin(), m_windowRows.end(), start, byKey);
        if (it != m_windowRows.end() && it->first == start)
            return std::optional<qint64>(start);
        if (it != m_windowRows.begin())
            return std::optional<qint64>(std::prev(it)->first);
        return m_windowLow == kLowest ? std::optional<std::optional<qint64>>(std::optional<qint64>())
                                      : std::nullopt;
    };
    if (const auto found = lookup())
        return *found;
    readWindow(key, direction, count, inclusive);
    const auto found = lookup();
    return found ? *found : std::nullopt;
}

// Rows deleted by other controls since the refresh, still walked here.
std::vector<qint64> DataControl::ghosts() const {
    std::vector<qint64> keys;
    if (tombstones().empty())
        return keys;
    const QString id = tableId();
    for (const Tombstone& t : tombstones())
        if (t.by != this && t.generation > m_generation && t.key <= m_maxKey && t.table == id)
            keys.push_back(t.key);
    return keys;
}

std::optional<qint64> DataControl::extraNeighbour(qint64 key, int direction, bool inclusive) const {
    std::optional<qint64> best;
    const auto consider = [&](qint64 k) {
        const bool after =
            direction > 0 ? (k > key || (inclusive && k == key)) : (k < key || (inclusive && k == key));
        if (after && (!best || (direction > 0 ? k < *best : k > *best)))
            best = k;
    };
    for (const qint64 k : ghosts())
        consider(k);
    for (const qint64 k : m_added)
        consider(k);
    return best;
}

std::optional<qint64> DataControl::neighbour(qint64 key, int direction, bool inclusive, size_t count) const {
    const auto stored = storedNeighbour(key, direction, inclusive, count);
    const auto extra = extraNeighbour(key, direction, inclusive);
    if (!stored || !extra)
        return stored ? stored : extra;
    return direction > 0 ? std::min(*stored, *extra) : std::max(*stored, *extra);
}

void DataControl::tableMove(std::optional<qint64> key, int direction, bool stepping, State otherwise,
                            std::optional<int> at) {
    dropPending();
    m_position = key ? at : std::nullopt;
    m_direction = direction < 0 ? -1 : 1;
    m_readAhead = stepping ? kStepRows : kJumpRows;
    if (key) {
        m_state = State::Row;
        m_key = *key;
    } else if (otherwise == State::Empty || !neighbour(kLowest, 1, true, kJumpRows)) {
        m_state = State::Empty;
    } else {
        m_state = otherwise;
    }
    m_singleKey.reset();
    emit repositioned();
}

// How many rows of the refresh come before the key (all of them for none).
int DataControl::countBefore(std::optional<qint64> key) const {
    const qint64 limit = key ? std::min(*key - 1, m_maxKey) : m_maxKey;
    qint64 count = 0;
    if (!key && m_maxKey != kLowest) {
        // The whole table when nothing was added since: the engine counts that fastest.
        const QVariant now =
            scalar(database(), QStringLiteral("SELECT max(rowid) FROM %1").arg(quotedName(m_src.table)));
        const QString sql =
            now.toLongLong() == m_maxKey
                ? QStringLiteral("SELECT count(*) FROM %1").arg(quotedName(m_src.table))
                : QStringLiteral("SELECT count(*) FROM %1 WHERE rowid <= ?").arg(quotedName(m_src.table));
        QSqlQuery q =
            readOnce(database(), sql, now.toLongLong() == m_maxKey ? QVariantList{} : QVariantList{limit});
        count = q.next() ? q.value(0).toLongLong() : 0;
    } else if (m_maxKey != kLowest) {
        QSqlQuery q = readOnce(
            database(),
            QStringLiteral("SELECT count(*) FROM %1 WHERE rowid <= ?").arg(quotedName(m_src.table)), {limit});
        count = q.next() ? q.value(0).toLongLong() : 0;
    }
    for (const qint64 k : ghosts())
        count += !key || k < *key ? 1 : 0;
    for (const qint64 k : m_added)
        count += !key || k < *key ? 1 : 0;
    return static_cast<int>(count);
}

int DataControl::recordCount() const {
    if (isTableMode()) {
        if (!m_count)
            m_count = countBefore(std::nullopt);
        return *m_count;
    }
    // The rows the list walks, each once: counted again in the file they could differ.
    loadAllKeys();
    return static_cast<int>(m_keys.size());
}

int DataControl::position() const {
    if (!isTableMode())
        return m_pos;
    switch (m_state) {
    case State::Empty:
    case State::Bof:
        return -1;
    case State::Eof:
        return recordCount();
    default:
        if (!m_position)
            m_position = countBefore(m_key);
        return *m_position;
    }
}

bool DataControl::bof() const {
    if (isTableMode())
        return m_state == State::Empty || m_state == State::Bof;
    return !m_deleted && ((m_keysComplete && m_keys.empty()) || m_pos < 0);
}
bool DataControl::eof() const {
    if (isTableMode())
        return m_state == State::Empty || m_state == State::Eof;
    return !m_deleted && ((m_keysComplete && m_keys.empty()) || m_pos >= static_cast<int>(m_keys.size()));
}
bool DataControl::hasCurrent() const {
    if (isTableMode())
        return m_state == State::Row;
    return !m_deleted && m_pos >= 0 && m_pos < static_cast<int>(m_keys.size());
}

void DataControl::dropWindow() const {
    m_windowRows.clear();
    m_windowLow = 1;
    m_windowHigh = 0;
    m_singleKey.reset();
}

// A jump reads its row again, in case it changed elsewhere.
void DataControl::moveFirst() {
    if (isTableMode() && (dropWindow(), true))
        return tableMove(neighbour(kLowest, 1, true, kJumpRows), 1, false, State::Empty, 0);
    listMove(0);
}
void DataControl::moveLast() {
    if (isTableMode() && (dropWindow(), true)) // likely to walk back from here
        return tableMove(neighbour(kHighest, -1, true, kJumpRows), -1, false, State::Empty);
    loadAllKeys();
    listMove(static_cast<int>(m_keys.size()) - 1, -1);
}
// After a delete the control stands between the rows around the deleted one.
void DataControl::moveNext() {
    if (isTableMode()) {
        if (m_state == State::Bof)
            return moveFirst();
        if (m_state == State::Row || m_state == State::Gap)
            return tableMove(neighbour(m_key, 1, false, kStepRows), 1, true, State::Eof,
                             m_position ? std::optional<int>(*m_position + (m_state == State::Gap ? 0 : 1))
                                        : std::nullopt);
        return tableMove(std::nullopt, 1, true, m_state);
    }
    listMove(m_deleted ? m_pos : m_pos + 1, 1, true);
}
void DataControl::movePrevious() {
    if (isTableMode()) {
        if (m_state == State::Eof)
            return moveLast();
        if (m_state == State::Row || m_state == State::Gap)
            return tableMove(neighbour(m_key, -1, false, kStepRows), -1, true, State::Bof,
                             m_position ? std::optional<int>(*m_position - 1) : std::nullopt);
        return tableMove(std::nullopt, -1, true, m_state);
    }
    listMove(m_pos - 1, -1, true);
}

// --- Queries ---

// Reads keys until the one at this index is there or none is left. The statement of the keys runs
// again from its start, stepping past the rows it handed over before: when the file is as it was
// then, they are the same rows in the same order, and the keys that follow are read, as many again as
// were read so far (a long walk steps each row a few times at most). When the file changed since (a
// row added, deleted, or moved in the order by another desk or by this one), the keys of every row
// there now are read, and those not taken yet follow the ones taken, in the order they have now: no
// row is walked twice or left out, and rows added since the refresh stay out.
bool DataControl::loadKeys(size_t upTo) const {
    while (upTo >= m_keys.size() && !m_keysComplete) {
        const size_t page = upTo == SIZE_MAX ? SIZE_MAX : std::max(kKeyPage, m_keysStepped);
        direct::List read = readList(m_src.keyedSql, m_params, {m_keysStepped, 0, page, m_maxKey});
        if (m_keysMark && read.mark == *m_keysMark) {
            m_keys.insert(m_keys.end(), read.keys.begin(), read.keys.end());
            m_keysStepped += read.stepped;
            m_keysComplete = !read.more;
            continue;
        }
        read = readList(m_src.keyedSql, m_params, {0, 0, SIZE_MAX, m_maxKey});
        const QSet<qint64> taken(m_keys.begin(), m_keys.end());
        for (const qint64 key : read.keys)
            if (!taken.contains(key))
                m_keys.push_back(key);
        m_keysComplete = true;
        m_keysMark.reset();
    }
    return upTo < m_keys.size();
}

int DataControl::indexOfKey(qint64 key) const {
    for (;;) {
        if (m_keyIndex.size() > static_cast<qsizetype>(m_keys.size()))
            m_keyIndex.clear();
        for (size_t i = static_cast<size_t>(m_keyIndex.size()); i < m_keys.size(); ++i)
            m_keyIndex.insert(m_keys[i], static_cast<int>(i));
        if (const auto it = m_keyIndex.constFind(key); it != m_keyIndex.cend())
            return *it;
        if (m_keysComplete)
            return -1;
        loadKeys(m_keys.size() + kKeyPage - 1);
    }
}

void DataControl::listMove(int index, int direction, bool stepping) {
    dropPending();
    m_deleted = false;
    if (!stepping)
        m_window.clear(); // a jump reads the row again, in case it changed elsewhere
    m_readAhead = stepping ? kStepRows : kJumpRows;
    m_direction = direction < 0 ? -1 : 1;
    if (index >= 0)
        loadKeys(static_cast<size_t>(index));
    m_pos = m_keys.empty() && m_keysComplete ? -1 : std::clamp(index, -1, static_cast<int>(m_keys.size()));
    emit repositioned();
}

// The select of the rows of a one-table query with this many keys given after its own values.
QString DataControl::keyedRowsSql(size_t keys) const {
    return QStringLiteral("SELECT * FROM (%1) WHERE %2 IN (%3)")
        .arg(m_src.keyedSql, kRowidColumn,
             QStringList(static_cast<qsizetype>(keys), QStringLiteral("?")).join(", "));
}

// The rows of a one-table query with these keys, in field order; a row that no longer exists or
// no longer passes the query is left out.
QHash<qint64, QVariantList> DataControl::readKeyedRows(const std::vector<qint64>& keys) const {
    QVariantList params = m_params;
    for (const qint64 k : keys)
        params << k;
    const QString sql = keyedRowsSql(keys.size());
    QHash<qint64, QVariantList> rows;
    // A full batch reuses the statement of the last one.
    if (std::optional<direct::Rows> read =
            direct::read(*statement(database(), sql).query, params, SIZE_MAX, {-1, kRowidName})) {
        for (auto& [key, values] : read->rows)
            rows.insert(key, std::move(values));
    } else {
        const auto statement = run(sql, params);
        QSqlQuery& q = *statement;
        const int keyAt = q.record().indexOf(kRowidColumn);
        while (q.next()) {
            QVariantList values;
            values.reserve(m_src.fields.count());
            for (int i = 0; i < q.record().count(); ++i)
                if (i != keyAt)
                    values.append(q.value(i));
            rows.insert(q.value(keyAt).toLongLong(), std::move(values));
        }
        requireWholeWalk(q, sql);
    }
    // A row written here that the query no longer passes (or never passed, when added) still shows
    // what the table holds, as it did when written.
    std::vector<qint64> outside;
    for (const qint64 k : keys)
        if (!rows.contains(k))
            outside.push_back(k);
    if (outside.empty())
        return rows;
    const QString tableSql =
        QStringLiteral("SELECT rowid AS %1, * FROM %2 WHERE rowid IN (%3)")
            .arg(kRowidColumn, quotedName(m_src.table),
                 QStringList(static_cast<qsizetype>(outside.size()), QStringLiteral("?")).join(", "));
    QSqlQuery t = readOnce(database(), tableSql, QVariantList(outside.begin(), outside.end()));
    const QSqlRecord tableFields = t.record();
    while (t.next()) {
        QVariantList values;
        for (int i = 0; i < m_src.fields.count(); ++i) {
            const int at = indexOf(tableFields, m_src.fields.fieldName(i));
            values.append(at > 0 ? t.value(at) : QVariant());
        }
        rows.insert(t.value(0).toLongLong(), std::move(values));
    }
    requireWholeWalk(t, tableSql);
    return rows;
}

// A card reads each of its fields by name at every move: the names are looked up in a table.
int DataControl::fieldIndex(const QString& field) const {
    if (m_fieldIndex.size() != m_src.fields.count()) {
        m_fieldIndex.clear();
        for (int i = m_src.fields.count() - 1; i >= 0; --i) // the first of equal names wins
            m_fieldIndex.insert(m_src.fields.fieldName(i).toCaseFolded(), i);
        if (m_fieldIndex.size() != m_src.fields.count())
            return indexOf(m_src.fields, field); // names equal but for case: keep the plain walk
    }
    return m_fieldIndex.value(field.toCaseFolded(), -1);
}

QSqlRecord DataControl::recordOf(const QVariantList& values) const {
    QSqlRecord record = m_src.fields;
    for (int i = 0; i < record.count(); ++i)
        record.setValue(i, values.value(i));
    return record;
}

// The values of the current row (there must be one). A row not read yet is read with the next
// rows in the direction of travel; a row deleted elsewhere has no values. Any failure to read
// (the register busy, damaged, unreadable) throws DatabaseError: it is never shown as a row with
// nothing in it.
const QVariantList& DataControl::currentValues() const {
    if (isTableMode()) {
        const auto byKey = [](const std::pair<qint64, QVariantList>& row, qint64 k) { return row.first < k; };
        const auto inWindow = [&]() -> const QVariantList* {
            const auto it = std::lower_bound(m_windowRows.begin(), m_windowRows.end(), m_key, byKey);
            return it != m_windowRows.end() && it->first == m_key ? &it->second : nullptr;
        };
        if (m_key <= m_maxKey && (m_key < m_windowLow || m_key > m_windowHigh))
            readWindow(m_key, m_direction, m_readAhead, true);
        if (const QVariantList* values = inWindow())
            return *values;
        if (m_singleKey != m_key) {
            QVariantList single;
            if (m_key > m_maxKey) { // added here since the refresh
                QSqlQuery q = readOnce(database(),
                                       QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                           .arg(columnList(), quotedName(m_src.table)),
                                       {m_key});
                if (q.next())
                    for (int i = 0; i < m_src.fields.count(); ++i)
                        single.append(q.value(i));
            }
            m_single = std::move(single);
            m_singleKey = m_key;
        }
        return m_single;
    }
    if (!m_keyed)
        return m_wholeRows[static_cast<size_t>(m_pos)];
    const qint64 key = m_keys[static_cast<size_t>(m_pos)];
    auto it = m_window.constFind(key);
    if (it == m_window.cend()) {
        std::vector<qint64> keys;
        for (int i = m_pos; i >= 0 && keys.size() < m_readAhead && loadKeys(static_cast<size_t>(i));
             i += m_direction)
            keys.push_back(m_keys[static_cast<size_t>(i)]);
        m_window = readKeyedRows(keys);
        for (const qint64 k : keys)
            if (!m_window.contains(k))
                m_window.insert(k, {});
        it = m_window.constFind(key);
    }
    return *it;
}

QVariantList DataControl::rowAt(int position) const {
    if (isTableMode())
        throw DatabaseError(dberr::NoCurrentRow,
                            QStringLiteral("Le righe di una tabella non si leggono per posizione."));
    if (position < 0 || !loadKeys(static_cast<size_t>(position)))
        return {};
    if (!m_keyed)
        return m_wholeRows[static_cast<size_t>(position)];
    const qint64 key = m_keys[static_cast<size_t>(position)];
    if (const auto it = m_window.constFind(key); it != m_window.cend())
        return *it;
    std::vector<qint64> keys;
    for (size_t i = static_cast<size_t>(position); keys.size() < kStepRows && loadKeys(i); ++i)
        keys.push_back(m_keys[i]);
    m_window = readKeyedRows(keys);
    for (const qint64 k : keys)
        if (!m_window.contains(k))
            m_window.insert(k, {});
    return m_window.value(key);
}

QSqlRecord DataControl::record() const {
    if (m_mode == EditMode::None)
        return hasCurrent() ? recordOf(currentValues()) : QSqlRecord();
    QSqlRecord record = m_mode == EditMode::Edit && hasCurrent() ? recordOf(currentValues()) : m_src.fields;
    for (int i = 0; i < record.count(); ++i) {
        const int p = indexOf(m_pending, record.fieldName(i));
        if (p >= 0)
            record.setValue(i, m_pending.value(p));
    }
    return record;
}

QVariant DataControl::value(const QString& field) const {
    if (m_mode != EditMode::None) {
        const int p = indexOf(m_pending, field);
        if (p >= 0)
            return m_pending.value(p);
    }
    const int i = fieldIndex(field);
    if (i < 0)
        throw DatabaseError(dberr::UnknownField, QStringLiteral("Il campo '%1' non esiste.").arg(field));
    if (m_mode == EditMode::AddNew || !hasCurrent())
        return {};
    return currentValues().value(i);
}

QVariantList DataControl::values() const {
    if (m_mode == EditMode::None)
        return hasCurrent() ? currentValues() : QVariantList();
    const QSqlRecord pending = record();
    QVariantList list;
    for (int i = 0; i < pending.count(); ++i)
        list.append(pending.value(i));
    return list;
}

QStringList DataControl::fieldNames() const {
    QStringList names;
    for (int i = 0; i < m_src.fields.count(); ++i)
        names << m_src.fields.fieldName(i);
    return names;
}

void DataControl::setValue(const QString& field, const QVariant& value) {
    if (m_mode == EditMode::None)
        throw DatabaseError(
            dberr::NotEditing,
            QStringLiteral("Il record non è in modifica: impossibile impostare '%1'.").arg(field));
    const int p = indexOf(m_pending, field);
    if (p < 0)
        throw DatabaseError(
            dberr::UnknownField,
            QStringLiteral("Il campo '%1' non esiste nella tabella '%2'.").arg(field, m_src.table));
    m_pending.setValue(p, value);
    m_changed[static_cast<size_t>(p)] = true;
}

// --- Finds ---

namespace {
enum Which { First, Next, Last, Previous };
}

// A table's rows read in large batches through one prepared statement, in key order.
bool DataControl::tableWalk(const RowTest& test, qint64 from, int direction, bool inclusive) {
    const QSqlDatabase db = database();
    const int n = m_src.fields.count();
    const auto readAdded = [&](bool before) -> std::optional<qint64> {
        std::vector<qint64> keys;
        for (const qint64 k : m_added)
            if (direction > 0 ? (k > from || (inclusive && k == from))
                              : (k < from || (inclusive && k == from)))
                keys.push_back(k);
        if (direction < 0)
            std::reverse(keys.begin(), keys.end());
        Q_UNUSED(before);
        for (const qint64 k : keys) {
            QSqlQuery q = readOnce(db,
                                   QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                       .arg(columnList(), quotedName(m_src.table)),
                                   {k});
            if (!q.next())
                continue;
            QVariantList values;
            for (int i = 0; i < n; ++i)
                values.append(q.value(i));
            if (test(values))
                return k;
        }
        return std::nullopt;
    };
    std::optional<qint64> found;
    if (direction < 0)
        found = readAdded(true);
    if (!found) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const QString sql =
            QStringLiteral(
                "SELECT rowid, %1 FROM %2 WHERE rowid %3 ? AND rowid <= ? ORDER BY rowid %4 LIMIT %5")
                .arg(columnList(), quotedName(m_src.table), direction > 0 ? ">" : "<",
                     direction > 0 ? "" : "DESC")
                .arg(kBatchRows);
        if (!q.prepare(sql))
            throw statementFailure(q.lastError(), sql, false);
        qint64 bound = inclusive ? (direction > 0 ? (from == kLowest ? from : from - 1)
                                                  : (from == kHighest ? from : from + 1))
                                 : from;
        for (bool more = true; more && !found;) {
            q.bindValue(0, bound);
            q.bindValue(1, m_maxKey);
            if (!q.exec())
                throw statementFailure(q.lastError(), sql, true);
            size_t rows = 0;
            QVariantList values;
            while (q.next()) {
                ++rows;
                bound = q.value(0).toLongLong();
                values.clear();
                for (int i = 1; i <= n; ++i)
                    values.append(q.value(i));
                if (test(values)) {
                    found = bound;
                    break;
                }
            }
            requireWholeWalk(q, sql);
            q.finish();
            more = rows == kBatchRows;
        }
    }
    if (!found && direction > 0)
        found = readAdded(false);
    if (!found) {
        m_noMatch = true;
        return false;
    }
    m_noMatch = false;
    dropWindow();
    tableMove(found, direction, false, State::Empty);
    return true;
}

bool DataControl::tableFindField(int field, const QVariant& value, qint64 from, int direction,
                                 bool inclusive) {
    // The next match already read: nothing to ask the database.
    if (m_findAhead && !m_findAhead->rows.empty() && m_findAhead->field == field &&
        m_findAhead->direction == direction && !inclusive && m_findAhead->from == from &&
        m_findAhead->value.typeId() == value.typeId() && m_findAhead->value == value) {
        auto ahead = std::move(m_findAhead);
        auto row = std::move(ahead->rows.back());
        ahead->rows.pop_back();
        ahead->from = row.first;
        const qint64 key = row.first;
        m_windowRows.clear();
        m_windowRows.push_back(std::move(row));
        m_windowLow = m_windowHigh = key;
        m_noMatch = false;
        tableMove(key, direction, true, State::Empty);
        m_findAhead = std::move(ahead);
        return true;
    }
    const QSqlDatabase db = database();
    const Condition cond = fieldCondition(db, m_src.columns, m_src.fields.fieldName(field), value);
    const QString op = direction > 0 ? (inclusive ? ">=" : ">") : (inclusive ? "<=" : "<");
    const QString order = direction > 0 ? QStringLiteral("") : QStringLiteral("DESC");
    // The stored matches, read a few at a time with their values: a findNext that follows takes the
    // next one without asking the database again.
    const bool continuing = m_findAhead && m_findAhead->field == field &&
                            m_findAhead->direction == direction && m_findAhead->value == value &&
                            m_findAhead->value.typeId() == value.typeId() && !inclusive &&
                            m_findAhead->from == from;
    if (!continuing)
        m_findAhead.reset();
    const auto stored = [&]() -> std::optional<qint64> {
        if (m_findAhead && (!m_findAhead->rows.empty() || m_findAhead->complete)) {
            if (m_findAhead->rows.empty())
                return std::nullopt;
        } else {
            QVariantList params{from, m_maxKey};
            params << cond.params;
            FindAhead ahead{
                field,
                value,
                direction,
                from,
                readKeyed(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid %3 ? AND rowid <= ? "
                                         "AND %4 ORDER BY rowid %5 LIMIT %6")
                              .arg(columnList(), quotedName(m_src.table), op, cond.sql, order)
                              .arg(kFindAhead),
                          params),
                false};
            ahead.complete = ahead.rows.size() < kFindAhead;
            std::reverse(ahead.rows.begin(), ahead.rows.end()); // taken from the back
            m_findAhead = std::move(ahead);
            if (m_findAhead->rows.empty())
                return std::nullopt;
        }
        auto row = std::move(m_findAhead->rows.back());
        m_findAhead->rows.pop_back();
        m_findAhead->from = row.first;
        // The row just read is the window: standing on it reads nothing more.
        m_windowRows.clear();
        m_windowRows.push_back(std::move(row));
        m_windowLow = m_windowHigh = m_windowRows.front().first;
        return m_windowLow;
    };
    const auto added = [&]() -> std::optional<qint64> {
        std::vector<qint64> keys;
        for (const qint64 k : m_added)
            if (direction > 0 ? (k > from || (inclusive && k == from))
                              : (k < from || (inclusive && k == from)))
                keys.push_back(k);
        if (keys.empty())
            return std::nullopt;
        QVariantList params(keys.begin(), keys.end());
        params << cond.params;
        QSqlQuery q = readOnce(
            db,
            QStringLiteral("SELECT rowid FROM %1 WHERE rowid IN (%2) AND %3 ORDER BY rowid %4 LIMIT 1")
                .arg(quotedName(m_src.table),
                     QStringList(static_cast<qsizetype>(keys.size()), QStringLiteral("?")).join(", "),
                     cond.sql, order),
            params);
        return q.next() ? std::optional<qint64>(q.value(0).toLongLong()) : std::nullopt;
    };
    // Rows this control added come after every row of the refresh.
    std::optional<qint64> found = direction > 0 ? stored() : added();
    if (!found)
        found = direction > 0 ? added() : stored();
    if (!found) {
        m_findAhead.reset();
        m_noMatch = true;
        return false;
    }
    m_noMatch = false;
    auto ahead = std::move(m_findAhead);
    tableMove(found, direction, true, State::Empty); // stepping: the window already holds the row
    if (ahead && ahead->from == *found)
        m_findAhead = std::move(ahead);
    return true;
}

bool DataControl::listWalk(const RowTest& test, int from, int step) {
    for (int i = from; i >= 0 && loadKeys(static_cast<size_t>(i));) {
        if (!m_keyed) {
            if (test(m_wholeRows[static_cast<size_t>(i)])) {
                m_noMatch = false;
                listMove(i, step);
                return true;
            }
            i += step;
            continue;
        }
        // A batch of rows in the direction of the walk, through one statement.
        std::vector<qint64> keys;
        int end = i;
        for (; end >= 0 && keys.size() < kBatchRows && loadKeys(static_cast<size_t>(end)); end += step)
            keys.push_back(m_keys[static_cast<size_t>(end)]);
        const QHash<qint64, QVariantList> batch = readKeyedRows(keys);
        for (; i != end; i += step) {
            const auto it = batch.constFind(m_keys[static_cast<size_t>(i)]);
            if (it != batch.cend() && test(*it)) { // a row deleted elsewhere is passed over
                m_noMatch = false;
                listMove(i, step);
                return true;
            }
        }
    }
    m_noMatch = true;
    return false;
}

// The query's rows that match, in its own order, each placed by its key: the first one past the
// start point going forward, the last one before it going back.
bool DataControl::listFindField(int field, const QVariant& value, int from, int step) {
    if (!m_keyed)
        return listWalk([&](const QVariantList& values) { return valuesEqual(values.value(field), value); },
                        from, step);
    const QSqlDatabase db = database();
    const Condition cond = fieldCondition(db, m_src.columns, m_src.fields.fieldName(field), value);
    QVariantList params = m_params;
    params << cond.params;
    QSqlQuery q = readOnce(
        db, QStringLiteral("SELECT %1 FROM (%2) WHERE %3").arg(kRowidColumn, m_src.keyedSql, cond.sql),
        params);
    int found = -1;
    while (q.next()) {
        const qint64 key = q.value(0).toLongLong();
        if (!m_keysComplete && key > m_maxKey)
            continue;
        const int at = indexOfKey(key);
        if (at < 0)
            continue; // added elsewhere since the refresh
        if (step > 0 && at >= from) {
            found = at;
            break;
        }
        if (step < 0) {
            if (at > from)
                break;
            found = at;
        }
    }
    requireWholeWalk(q, q.lastQuery());
    if (found < 0) {
        m_noMatch = true;
        return false;
    }
    m_noMatch = false;
    listMove(found, step);
    return true;
}

bool DataControl::find(const Predicate& match, int which) {
    const RowTest test = [&](const QVariantList& values) { return match(recordOf(values)); };
    if (isTableMode()) {
        switch (which) {
        case First:
            return tableWalk(test, kLowest, 1, true);
        case Last:
            return tableWalk(test, kHighest, -1, true);
        case Next:
            if (m_state == State::Bof)
                return tableWalk(test, kLowest, 1, true);
            if (m_state == State::Row || m_state == State::Gap)
                return tableWalk(test, m_key, 1, false);
            break;
        default:
            if (m_state == State::Eof)
                return tableWalk(test, kHighest, -1, true);
            if (m_state == State::Row || m_state == State::Gap)
                return tableWalk(test, m_key, -1, false);
        }
        m_noMatch = true;
        return false;
    }
    switch (which) {
    case First:
        return listWalk(test, 0, 1);
    case Next:
        return listWalk(test, m_deleted ? m_pos : m_pos + 1, 1);
    case Last:
        loadAllKeys();
        return listWalk(test, static_cast<int>(m_keys.size()) - 1, -1);
    default:
        return listWalk(test, m_pos - 1, -1);
    }
}

bool DataControl::findField(const QString& field, const QVariant& value, int which) {
    const int i = fieldIndex(field);
    if (i < 0)
        throw DatabaseError(dberr::UnknownField, QStringLiteral("Il campo '%1' non esiste.").arg(field));
    if (isTableMode()) {
        switch (which) {
        case First:
            return tableFindField(i, value, kLowest, 1, true);
        case Last:
            return tableFindField(i, value, kHighest, -1, true);
        case Next:
            if (m_state == State::Bof)
                return tableFindField(i, value, kLowest, 1, true);
            if (m_state == State::Row || m_state == State::Gap)
                return tableFindField(i, value, m_key, 1, false);
            break;
        default:
            if (m_state == State::Eof)
                return tableFindField(i, value, kHighest, -1, true);
            if (m_state == State::Row || m_state == State::Gap)
                return tableFindField(i, value, m_key, -1, false);
        }
        m_noMatch = true;
        return false;
    }
    switch (which) {
    case First:
        return listFindField(i, value, 0, 1);
    case Next:
        return listFindField(i, value, m_deleted ? m_pos : m_pos + 1, 1);
    case Last:
        loadAllKeys();
        return listFindField(i, value, static_cast<int>(m_keys.size()) - 1, -1);
    default:
        return listFindField(i, value, m_pos - 1, -1);
    }
}

bool DataControl::findFirst(const Predicate& match) {
    return find(match, First);
}
bool DataControl::findNext(const Predicate& match) {
    return find(match, Next);
}
bool DataControl::findLast(const Predicate& match) {
    return find(match, Last);
}
bool DataControl::findPrevious(const Predicate& match) {
    return find(match, Previous);
}
bool DataControl::findFirst(const QString& field, const QVariant& value) {
    return findField(field, value, First);
}
bool DataControl::findNext(const QString& field, const QVariant& value) {
    return findField(field, value, Next);
}
bool DataControl::findLast(const QString& field, const QVariant& value) {
    return findField(field, value, Last);
}
bool DataControl::findPrevious(const QString& field, const QVariant& value) {
    return findField(field, value, Previous);
}

// --- Editing ---

void DataControl::requireCurrent() const {
    if (!hasCurrent())
        throw DatabaseError(dberr::NoCurrentRow, QStringLiteral("Nessun record corrente."));
}

void DataControl::requireUpdatable() const {
    if (m_src.table.isEmpty())
        throw DatabaseError(
            dberr::NotUpdatable,
            QStringLiteral("I dati di '%1' non si possono modificare: non provengono da una sola "
                           "tabella.")
                .arg(m_source.simplified()));
}

QString DataControl::updatableTable() const {
    requireUpdatable();
    return m_src.table;
}

QSqlRecord DataControl::readTableRow(qint64 rowid) const {
    QSqlQuery q = readOnce(
        database(), QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quotedName(m_src.table)), {rowid});
    if (!q.next())
        throw DatabaseError(dberr::RowMissing, QStringLiteral("Il record non esiste più."));
    return q.record();
}

void DataControl::dropPending() {
    m_mode = EditMode::None;
    m_pending = QSqlRecord();
    m_changed.clear();
}

// Before a write to the table, the queries over it that still have keys to read take them, so the
// write does not change which rows they walk.
void DataControl::beforeWrite() {
    const QString id = tableId();
    for (DataControl* c : liveControls()) {
        if (c->m_src.table.isEmpty() || c->tableId() != id)
            continue;
        c->m_findAhead.reset();
        try {
            if (!c->isTableMode() && !c->m_keysComplete)
                c->loadAllKeys();
        } catch (const DatabaseError&) {
            // A control that cannot read now keeps the keys it has, and reads the rest as they are
            // after the write; the write goes on.
        }
    }
}

void DataControl::addNew() {
    requireUpdatable();
    dropPending();
    for (const Column& c : m_src.columns)
        m_pending.append(QSqlField(c.name));
    m_changed.assign(m_src.columns.size(), false);
    m_mode = EditMode::AddNew;
}

void DataControl::edit() {
    requireUpdatable();
    requireCurrent();
    const qint64 key = isTableMode() ? m_key : m_keys[static_cast<size_t>(m_pos)];
    QSqlRecord row = readTableRow(key);
    dropPending();
    m_pending = row;
    m_changed.assign(static_cast<size_t>(row.count()), false);
    m_mode = EditMode::Edit;
}

namespace {

// A value as its column stores it, or an error when a number column is given text that is no number.
QVariant forColumn(const QVariant& v, Affinity affinity, const QString& field) {
    if (const std::optional<QVariant> stored = valueForColumn(v, affinity))
        return *stored;
    throw DatabaseError(
        dberr::Constraint,
        QStringLiteral("Il valore '%1' non è un numero valido per il campo '%2'.").arg(v.toString(), field));
}

} // namespace

void DataControl::update() {
    if (m_mode == EditMode::None)
        throw DatabaseError(dberr::NotEditing, QStringLiteral("Nessun record in modifica da salvare."));
    const QString table = updatableTable();
    const QSqlDatabase db = database();

    QStringList names;
    QVariantList values;
    for (int i = 0; i < m_pending.count(); ++i) {
        if (!m_changed[static_cast<size_t>(i)])
            continue;
        const QString name = m_pending.fieldName(i);
        Affinity affinity = Affinity::Other;
        for (const Column& c : m_src.columns)
            if (sameName(c.name, name))
                affinity = affinityOf(c.type);
        values << forColumn(m_pending.value(i), affinity, name);
        names << quotedName(name);
    }

    if (m_mode == EditMode::Edit) {
        const qint64 key = isTableMode() ? m_key : m_keys[static_cast<size_t>(m_pos)];
        if (!names.isEmpty()) {
            beforeWrite();
            QStringList sets;
            for (const QString& n : names)
                sets << n + QStringLiteral(" = ?");
            values << key;
            const QSqlQuery q = exec(
                db,
                QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quotedName(table), sets.join(", ")),
                values);
            if (q.numRowsAffected() == 0)
                throw DatabaseError(dberr::RowMissing, QStringLiteral("Il record non esiste più."));
            // Shows the row as written, read again when next asked for.
            dropWindow();
            m_window.remove(key);
        }
        dropPending();
        return;
    }

    beforeWrite();
    if (!isTableMode())
        loadAllKeys();
    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedName(table))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quotedName(table), names.join(", "),
                                       QStringList(names.size(), QStringLiteral("?")).join(", "));
    const QSqlQuery q = exec(db, sql, values);
    const qint64 key = q.lastInsertId().toLongLong();
    if (isTableMode()) {
        if (key > m_maxKey)
            m_added.push_back(key);
        if (m_count)
            ++*m_count;
        tableMove(key, 1, false, State::Empty);
        return;
    }
    m_keys.push_back(key);
    listMove(static_cast<int>(m_keys.size()) - 1);
}

void DataControl::cancelUpdate() {
    dropPending();
}

void DataControl::deleteCurrent() {
    const QString table = updatableTable();
    requireCurrent();
    dropPending();
    beforeWrite();
    const qint64 key = isTableMode() ? m_key : m_keys[static_cast<size_t>(m_pos)];
    exec(database(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quotedName(table)), {key});
    // The other controls over the table keep counting the row until they are refreshed; marks no
    // older than the oldest refresh of a live control are no longer needed.
    quint64 oldest = ++lastGeneration();
    for (const DataControl* c : liveControls())
        if (c->isTableMode())
            oldest = std::min(oldest, c->m_generation);
    auto& marks = tombstones();
    marks.erase(std::remove_if(marks.begin(), marks.end(),
                               [&](const Tombstone& t) { return t.generation <= oldest; }),
                marks.end());
    marks.push_back({tableId(), key, lastGeneration(), this});

    if (isTableMode()) {
        m_added.erase(std::remove(m_added.begin(), m_added.end(), key), m_added.end());
        if (m_count)
            --*m_count;
        dropWindow();
        m_state = State::Gap;
        return;
    }
    m_keys.erase(m_keys.begin() + m_pos);
    m_keyIndex.clear();
    m_window.remove(key);
    m_deleted = true;
}

DataControl::Bookmark DataControl::bookmark() const {
    requireCurrent();
    return isTableMode() ? m_key : m_keys[static_cast<size_t>(m_pos)];
}

void DataControl::setBookmark(Bookmark mark) {
    const auto missing = [] {
        return DatabaseError(dberr::RowMissing, QStringLiteral("Il record del segnalibro non esiste più."));
    };
    const auto stored = [&] {
        return scalar(database(),
                      QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(quotedName(m_src.table)), {mark})
            .isValid();
    };
    if (isTableMode()) {
        if (mark <= m_maxKey) {
            // The rows from the mark on are read at once: they tell whether it is still stored, and
            // they are what the control shows next.
            readWindow(mark, 1, kJumpRows, true);
            if (m_windowRows.empty() || m_windowRows.front().first != mark)
                throw missing();
            return tableMove(mark, 1, false, State::Empty);
        }
        if (std::find(m_added.begin(), m_added.end(), mark) == m_added.end() || !stored())
            throw missing();
        dropWindow();
        return tableMove(mark, 1, false, State::Empty);
    }
    const int at =
        m_keyed ? indexOfKey(mark)
                : (mark >= 0 && mark < static_cast<qint64>(m_keys.size()) ? static_cast<int>(mark) : -1);
    if (at < 0 || (m_keyed && !stored()))
        throw missing();
    listMove(at);
}

void DataControl::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged(enabled);
}

} // namespace platform

// Compiled here rather than with the folder's other meta-objects, so that linking the data control
// needs only this file.
#include "moc_DataControl.cpp"
