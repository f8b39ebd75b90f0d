#include "DataControl.h"

#include "Database.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <algorithm>

namespace platform {

namespace {

// The rowid travels with every row read under this name and is taken out of the visible fields.
const QString kRowidColumn = QStringLiteral("__dc_rowid");

QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace('"', "\"\"") + '"';
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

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
    found.qualifier = quoted(table.text);
    ++i;
    const std::initializer_list<const char*> clauses{"WHERE", "ORDER", "LIMIT"};
    if (i < t.size() && isWord(t[i], {"AS"}) && i + 1 < t.size()) {
        found.qualifier = quoted(t[i + 1].text);
        i += 2;
    } else if (i < t.size() && (t[i].kind == Token::Identifier || t[i].kind == Token::Word) &&
               !isWord(t[i], clauses) &&
               !isWord(t[i], {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER", "GROUP",
                              "HAVING", "UNION", "INTERSECT", "EXCEPT", "WINDOW", "INDEXED", "NOT"})) {
        found.qualifier = quoted(t[i].text);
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
enum class Affinity { Integer, Real, Text, Other };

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

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isNullValue(const QVariant& v) {
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull());
}

bool valuesEqual(const QVariant& a, const QVariant& b) {
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    if (isNumber(a) || isNumber(b)) {
        bool okA = false;
        bool okB = false;
        const double x = a.toDouble(&okA);
        const double y = b.toDouble(&okB);
        if (okA && okB)
            return x == y;
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

// How many rows a find reads at once from a table, and how many a move reads ahead: many when the
// control is being stepped through, a few after a jump (each read costs about as much as 15 rows).
constexpr size_t kBatchRows = 200;
constexpr size_t kStepRows = 50;
constexpr size_t kJumpRows = 4;

// Runs a select whose rows are read once, front to back: the driver then keeps no copy of them.
QSqlQuery readOnce(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {}) {
    return execForwardOnly(db, sql, params);
}

} // namespace

DataControl::DataControl(QObject* parent) : QObject(parent) {}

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
        throw DatabaseError(dberr::OpenFailed,
                            QStringLiteral("Il database '%1' non è aperto.").arg(m_connection));
    return db;
}

void DataControl::refresh() {
    const QSqlDatabase db = database();
    const QString source = m_source.trimmed();
    QString table;
    QString sql;
    QVariantList params;
    bool byKey = false;
    if (std::none_of(source.begin(), source.end(), [](QChar c) { return c.isSpace(); })) {
        const auto found = findTable(db, source);
        if (!found)
            throw DatabaseError(dberr::UnknownTable,
                                QStringLiteral("La tabella '%1' non esiste.").arg(source));
        if (found->second) {
            table = found->first;
            byKey = true;
            sql = QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoted(table));
        } else {
            sql = QStringLiteral("SELECT * FROM %1").arg(quoted(found->first));
        }
    } else {
        sql = source;
        params = m_params;
        if (const auto single = singleTable(source)) {
            const auto found = findTable(db, single->name);
            if (found && found->second) {
                table = found->first;
                sql = source.left(single->fromAt) +
                      QStringLiteral(", %1.rowid AS %2 ").arg(single->qualifier, kRowidColumn) +
                      source.mid(single->fromAt);
            }
        }
    }

    std::vector<Column> columns;
    if (!table.isEmpty()) {
        QSqlQuery info = exec(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
        while (info.next())
            columns.push_back({info.value(0).toString(), info.value(1).toString()});
    }

    std::vector<Row> rows;
    QSqlRecord fields;
    int keyAt = -1;
    if (byKey) {
        // The fields as a read of whole rows names them; the rows themselves only by key.
        fields =
            exec(db, QStringLiteral("SELECT rowid AS %1, * FROM %2 LIMIT 1").arg(kRowidColumn, quoted(table)))
                .record();
        keyAt = fields.indexOf(kRowidColumn);
        QSqlQuery q = readOnce(db, sql);
        while (q.next())
            rows.push_back({q.value(0).toLongLong(), {}});
    } else {
        QSqlQuery q = exec(db, sql, params);
        fields = q.record();
        keyAt = table.isEmpty() ? -1 : fields.indexOf(kRowidColumn);
        while (q.next()) {
            Row row{keyAt >= 0 ? q.value(keyAt).toLongLong() : static_cast<qint64>(rows.size()), {}};
            row.values.reserve(fields.count());
            for (int i = 0; i < fields.count(); ++i)
                if (i != keyAt)
                    row.values.append(q.value(i));
            rows.push_back(std::move(row));
        }
    }
    if (keyAt >= 0)
        fields.remove(keyAt);
    fields.clearValues();

    dropPending();
    m_table = table;
    m_columns = std::move(columns);
    m_fields = fields;
    m_rows = std::move(rows);
    m_byKey = byKey;
    m_noMatch = false;
    moveTo(m_rows.empty() ? -1 : 0);
}

bool DataControl::bof() const {
    return !m_deleted && (m_rows.empty() || m_pos < 0);
}
bool DataControl::eof() const {
    return !m_deleted && (m_rows.empty() || m_pos >= static_cast<int>(m_rows.size()));
}
bool DataControl::hasCurrent() const {
    return !m_deleted && !bof() && !eof();
}

void DataControl::moveTo(int index, int direction, bool stepping) {
    dropPending();
    m_deleted = false;
    if (!stepping)
        m_window.clear(); // a jump reads the row again, in case it changed elsewhere
    m_readAhead = stepping ? kStepRows : kJumpRows;
    m_direction = direction < 0 ? -1 : 1;
    m_pos = m_rows.empty() ? -1 : std::clamp(index, -1, static_cast<int>(m_rows.size()));
    emit repositioned();
}

void DataControl::moveFirst() {
    moveTo(0);
}
void DataControl::moveLast() {
    moveTo(static_cast<int>(m_rows.size()) - 1, -1); // likely to walk back from here
}
// After a delete m_pos already names the row that followed the deleted one.
void DataControl::moveNext() {
    moveTo(m_deleted ? m_pos : m_pos + 1, 1, true);
}
void DataControl::movePrevious() {
    moveTo(m_pos - 1, -1, true);
}

QSqlRecord DataControl::recordOf(const QVariantList& values) const {
    QSqlRecord record = m_fields;
    for (int i = 0; i < record.count(); ++i)
        record.setValue(i, values.value(i));
    return record;
}

// The values of the current row (there must be one). A table row not read yet is read with the
// next rows in the direction of travel; one that can no longer be read has no values.
const QVariantList& DataControl::currentValues() const {
    const Row& row = m_rows[static_cast<size_t>(m_pos)];
    if (!m_byKey)
        return row.values;
    auto it = m_window.constFind(row.key);
    if (it == m_window.cend()) {
        std::vector<qint64> keys;
        for (int i = m_pos; i >= 0 && i < static_cast<int>(m_rows.size()) && keys.size() < m_readAhead;
             i += m_direction)
            keys.push_back(m_rows[static_cast<size_t>(i)].key);
        m_window.clear();
        try {
            m_window = readRows(keys, -1);
        } catch (const DatabaseError&) {
            // As rows deleted elsewhere: nothing to show, and edit() reports it.
        }
        for (const qint64 key : keys)
            if (!m_window.contains(key))
                m_window.insert(key, {});
        it = m_window.constFind(row.key);
    }
    return *it;
}

// The rows of the table with these keys, their values in m_fields order (only onlyField's when
// that is not -1); a row that no longer exists is left out.
QHash<qint64, QVariantList> DataControl::readRows(const std::vector<qint64>& keys, int onlyField) const {
    QStringList columns;
    for (int i = 0; i < m_fields.count(); ++i)
        if (onlyField < 0 || i == onlyField)
            columns << quoted(m_fields.fieldName(i));
    const QString sql =
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
            .arg(columns.join(", "), quoted(m_table),
                 QStringList(static_cast<qsizetype>(keys.size()), QStringLiteral("?")).join(", "));
    QSqlQuery q = readOnce(database(), sql, QVariantList(keys.begin(), keys.end()));
    QHash<qint64, QVariantList> rows;
    rows.reserve(static_cast<qsizetype>(keys.size()));
    while (q.next()) {
        QVariantList values;
        if (onlyField < 0) {
            values.reserve(m_fields.count());
            for (int i = 0; i < m_fields.count(); ++i)
                values.append(q.value(i + 1));
        } else {
            values.resize(onlyField + 1);
            values[onlyField] = q.value(1);
        }
        rows.insert(q.value(0).toLongLong(), std::move(values));
    }
    return rows;
}

QSqlRecord DataControl::record() const {
    if (m_mode == EditMode::None)
        return hasCurrent() ? recordOf(currentValues()) : QSqlRecord();
    QSqlRecord record = m_mode == EditMode::Edit && hasCurrent() ? recordOf(currentValues()) : m_fields;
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
    const int i = indexOf(m_fields, field);
    if (i < 0)
        throw DatabaseError(dberr::UnknownField, QStringLiteral("Il campo '%1' non esiste.").arg(field));
    if (m_mode == EditMode::AddNew || !hasCurrent())
        return {};
    return currentValues().value(i);
}

QStringList DataControl::fieldNames() const {
    QStringList names;
    for (int i = 0; i < m_fields.count(); ++i)
        names << m_fields.fieldName(i);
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
            QStringLiteral("Il campo '%1' non esiste nella tabella '%2'.").arg(field, m_table));
    m_pending.setValue(p, value);
    m_changed[static_cast<size_t>(p)] = true;
}

bool DataControl::walk(const RowTest& test, int from, int step, int onlyField) {
    const int count = static_cast<int>(m_rows.size());
    const auto inside = [count](int i) { return i >= 0 && i < count; };
    for (int i = from; inside(i);) {
        // A table's rows are read a batch at a time, in the direction of the walk.
        QHash<qint64, QVariantList> batch;
        int end = i;
        if (m_byKey) {
            std::vector<qint64> keys;
            for (; inside(end) && keys.size() < kBatchRows; end += step)
                keys.push_back(m_rows[static_cast<size_t>(end)].key);
            batch = readRows(keys, onlyField);
        } else {
            end = step > 0 ? count : -1;
        }
        for (; i != end; i += step) {
            const Row& row = m_rows[static_cast<size_t>(i)];
            bool found = false;
            if (!m_byKey) {
                found = test(row.values);
            } else if (const auto it = batch.constFind(row.key); it != batch.cend()) {
                found = test(*it); // a row deleted elsewhere is passed over
            }
            if (found) {
                m_noMatch = false;
                moveTo(i, step);
                return true;
            }
        }
    }
    m_noMatch = true;
    return false;
}

bool DataControl::find(const Predicate& match, int from, int step) {
    return walk([&](const QVariantList& values) { return match(recordOf(values)); }, from, step);
}

bool DataControl::findField(const QString& field, const QVariant& value, int from, int step) {
    const int i = indexOf(m_fields, field);
    if (i < 0)
        throw DatabaseError(dberr::UnknownField, QStringLiteral("Il campo '%1' non esiste.").arg(field));
    return walk([&](const QVariantList& values) { return valuesEqual(values.value(i), value); }, from, step,
                i);
}

bool DataControl::findFirst(const Predicate& match) {
    return find(match, 0, 1);
}
bool DataControl::findNext(const Predicate& match) {
    return find(match, m_deleted ? m_pos : m_pos + 1, 1);
}
bool DataControl::findLast(const Predicate& match) {
    return find(match, static_cast<int>(m_rows.size()) - 1, -1);
}
bool DataControl::findPrevious(const Predicate& match) {
    return find(match, m_pos - 1, -1);
}

bool DataControl::findFirst(const QString& field, const QVariant& value) {
    return findField(field, value, 0, 1);
}
bool DataControl::findNext(const QString& field, const QVariant& value) {
    return findField(field, value, m_deleted ? m_pos : m_pos + 1, 1);
}
bool DataControl::findLast(const QString& field, const QVariant& value) {
    return findField(field, value, static_cast<int>(m_rows.size()) - 1, -1);
}
bool DataControl::findPrevious(const QString& field, const QVariant& value) {
    return findField(field, value, m_pos - 1, -1);
}

void DataControl::requireCurrent() const {
    if (!hasCurrent())
        throw DatabaseError(dberr::NoCurrentRow, QStringLiteral("Nessun record corrente."));
}

void DataControl::requireUpdatable() const {
    if (m_table.isEmpty())
        throw DatabaseError(
            dberr::NotUpdatable,
            QStringLiteral("I dati di '%1' non si possono modificare: non provengono da una sola "
                           "tabella.")
                .arg(m_source.simplified()));
}

QString DataControl::updatableTable() const {
    requireUpdatable();
    return m_table;
}

QSqlRecord DataControl::readTableRow(qint64 rowid) const {
    QSqlQuery q =
        exec(database(), QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoted(m_table)), {rowid});
    if (!q.next())
        throw DatabaseError(dberr::RowMissing, QStringLiteral("Il record non esiste più."));
    return q.record();
}

void DataControl::storeTableRow(Row& row, const QSqlRecord& tableRow) const {
    if (row.values.size() < m_fields.count())
        row.values.resize(m_fields.count());
    for (int i = 0; i < m_fields.count(); ++i) {
        const int t = indexOf(tableRow, m_fields.fieldName(i));
        if (t >= 0)
            row.values[i] = tableRow.value(t);
    }
}

void DataControl::dropPending() {
    m_mode = EditMode::None;
    m_pending = QSqlRecord();
    m_changed.clear();
}

void DataControl::addNew() {
    requireUpdatable();
    dropPending();
    for (const Column& c : m_columns)
        m_pending.append(QSqlField(c.name));
    m_changed.assign(m_columns.size(), false);
    m_mode = EditMode::AddNew;
}

void DataControl::edit() {
    requireUpdatable();
    requireCurrent();
    QSqlRecord row = readTableRow(m_rows[static_cast<size_t>(m_pos)].key);
    dropPending();
    m_pending = row;
    m_changed.assign(static_cast<size_t>(row.count()), false);
    m_mode = EditMode::Edit;
}

namespace {

// A value as its column stores it, or an error when a number column is given text that is no number.
QVariant forColumn(const QVariant& v, Affinity affinity, const QString& field) {
    using A = Affinity;
    if (isNullValue(v))
        return {};
    const bool integer = affinity == A::Integer;
    const bool real = affinity == A::Real;
    if (v.typeId() == QMetaType::Bool)
        return affinity != A::Text ? QVariant(v.toBool() ? 1 : 0) : v;
    if (!integer && !real)
        return v;
    if (isNumber(v))
        return v;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            return {};
        bool ok = false;
        if (integer) {
            const qlonglong n = text.toLongLong(&ok);
            if (ok)
                return n;
        }
        const double d = QLocale::c().toDouble(text, &ok);
        if (ok)
            return d;
    }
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
        for (const Column& c : m_columns)
            if (sameName(c.name, name))
                affinity = affinityOf(c.type);
        values << forColumn(m_pending.value(i), affinity, name);
        names << quoted(name);
    }

    if (m_mode == EditMode::Edit) {
        Row& row = m_rows[static_cast<size_t>(m_pos)];
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString& n : names)
                sets << n + QStringLiteral(" = ?");
            values << row.key;
            const QSqlQuery q = exec(
                db, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(table), sets.join(", ")),
                values);
            if (q.numRowsAffected() == 0)
                throw DatabaseError(dberr::RowMissing, QStringLiteral("Il record non esiste più."));
            if (m_byKey)
                m_window.remove(row.key); // shows the row as written, read again when next asked for
            else
                storeTableRow(row, readTableRow(row.key));
        }
        dropPending();
        return;
    }

    const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table))
                                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                              .arg(quoted(table), names.join(", "),
                                                   QStringList(names.size(), QStringLiteral("?")).join(", "));
    const QSqlQuery q = exec(db, sql, values);
    Row row{q.lastInsertId().toLongLong(), {}};
    if (!m_byKey)
        storeTableRow(row, readTableRow(row.key));
    m_rows.push_back(std::move(row));
    moveTo(static_cast<int>(m_rows.size()) - 1);
}

void DataControl::cancelUpdate() {
    dropPending();
}

void DataControl::deleteCurrent() {
    const QString table = updatableTable();
    requireCurrent();
    dropPending();
    const qint64 key = m_rows[static_cast<size_t>(m_pos)].key;
    exec(database(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(table)), {key});
    m_rows.erase(m_rows.begin() + m_pos);
    m_window.remove(key);
    m_deleted = true;
}

DataControl::Bookmark DataControl::bookmark() const {
    requireCurrent();
    return m_rows[static_cast<size_t>(m_pos)].key;
}

void DataControl::setBookmark(Bookmark mark) {
    const auto it =
        std::find_if(m_rows.begin(), m_rows.end(), [mark](const Row& r) { return r.key == mark; });
    const bool gone =
        it == m_rows.end() ||
        (!m_table.isEmpty() &&
         !scalar(database(), QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(quoted(m_table)), {mark})
              .isValid());
    if (gone)
        throw DatabaseError(dberr::RowMissing, QStringLiteral("Il record del segnalibro non esiste più."));
    moveTo(static_cast<int>(it - m_rows.begin()));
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
