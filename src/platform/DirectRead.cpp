#include "DirectRead.h"
#include "Database.h"

#include <QSqlError>
#include <QSqlResult>
#include <QString>

#include <sqlite3.h>

namespace platform::direct {

namespace {

// The engine's statement behind a prepared query; null once the connection has finalized it.
sqlite3_stmt* engineStatement(const QSqlQuery& query) {
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(handle.constData());
}

// Binds a value as the driver binds it; false for a kind of value left to the driver itself.
bool bindAsDriver(sqlite3_stmt* statement, int at, const QVariant& value) {
    if (value.isNull())
        return sqlite3_bind_null(statement, at) == SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, at, value.toInt()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(statement, at, value.toDouble()) == SQLITE_OK;
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, at, value.toLongLong()) == SQLITE_OK;
    case QMetaType::QString: {
        const QString* text = static_cast<const QString*>(value.constData());
        if (text->isNull())
            return false; // null or empty: the driver's own affair
        return sqlite3_bind_text16(statement, at, text->utf16(),
                                   static_cast<int>(text->size() * static_cast<qsizetype>(sizeof(QChar))),
                                   SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default:
        return false;
    }
}

// A column of the current row as the driver hands it over.
QVariant columnAsDriver(sqlite3_stmt* statement, int i, QSql::NumericalPrecisionPolicy precision) {
    switch (sqlite3_column_type(statement, i)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, i)),
                          sqlite3_column_bytes(statement, i));
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, i)));
    case SQLITE_FLOAT:
        switch (precision) {
        case QSql::LowPrecisionInt32:
            return QVariant(sqlite3_column_int(statement, i));
        case QSql::LowPrecisionInt64:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, i)));
        default:
            return QVariant(sqlite3_column_double(statement, i));
        }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(statement, i)),
                       sqlite3_column_bytes16(statement, i) / static_cast<int>(sizeof(QChar)));
    }
}

// The driver makes a statement's fields of each column's name, table and declared type, fixed until
// the engine prepares the statement again (a schema change), and of the engine's type of each
// column in the first row (none without a row).
QByteArray shapeNow(sqlite3_stmt* statement, bool onRow) {
    const int columns = sqlite3_column_count(statement);
    QByteArray shape;
    shape.reserve(columns + 8);
    const int prepared = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
    shape.append(reinterpret_cast<const char*>(&prepared), sizeof prepared);
    for (int i = 0; i < columns; ++i)
        shape.append(static_cast<char>(onRow ? sqlite3_column_type(statement, i) : 0));
    return shape;
}

// The column the driver's record finds under the name (its names lose their double quotes and
// compare without regard to case; the names sought are plain ASCII).
int columnNamed(sqlite3_stmt* statement, const char* name) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        QByteArray column(sqlite3_column_name(statement, i));
        column.replace('"', QByteArray());
        if (qstricmp(column.constData(), name) == 0)
            return i;
    }
    return -1;
}

// The engine's statement behind the prepared query, reset and bound as the driver binds, when it
// reads rows (`reads`) or writes without reading any, as asked; nullptr when the driver must run it.
sqlite3_stmt* boundStatement(QSqlQuery& prepared, const QVariantList& params, bool reads) {
    sqlite3_stmt* s = engineStatement(prepared);
    if (!s || (sqlite3_stmt_readonly(s) != 0) != reads || (sqlite3_column_count(s) != 0) != reads ||
        sqlite3_bind_parameter_count(s) != params.size())
        return nullptr;
    prepared.finish(); // as a run through the driver begins
    sqlite3_reset(s);
    for (int i = 0; i < params.size(); ++i)
        if (!bindAsDriver(s, i + 1, params[i]))
            return nullptr;
    return s;
}

// The engine's failure of the statement's last step, worded as the driver words it: the engine's
// message and code.
QSqlError engineFailure(sqlite3_stmt* s, int result) {
    return QSqlError(QStringLiteral("Unable to fetch row"),
                     QString(static_cast<const QChar*>(sqlite3_errmsg16(sqlite3_db_handle(s)))),
                     QSqlError::ConnectionError, QString::number(result));
}

// Steps through the statement's rows, handing each to `row` until it returns false, and resets the
// statement; the engine's failure when it refused a row.
template <class Row> std::optional<QSqlError> stepRows(sqlite3_stmt* s, Row&& row) {
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(s)) == SQLITE_ROW && row()) {
    }
    std::optional<QSqlError> failure;
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        failure = engineFailure(s, result);
    sqlite3_reset(s); // no read left open on the file
    return failure;
}

// A run the engine refused because another connection holds the file, once its wait ran out: the
// driver, asked to run the statement again, would wait as long once more for the same answer.
void throwWhenBusy(const std::optional<QSqlError>& failure, const QSqlQuery& prepared) {
    if (failure && isBusy(*failure))
        throw statementFailure(*failure, prepared.lastQuery(), true);
}

bool isAscii(QByteArrayView text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

std::optional<Rows> read(QSqlQuery& prepared, const QVariantList& params, size_t maxRows, Key key,
                         bool shape) {
    // Not a select, or the driver's own message for a count that differs: the driver runs it.
    sqlite3_stmt* s = boundStatement(prepared, params, true);
    if (!s)
        return std::nullopt;
    const QSql::NumericalPrecisionPolicy precision = prepared.numericalPrecisionPolicy();
    const int columns = sqlite3_column_count(s);
    Rows read;
    read.keyColumn = key.name ? columnNamed(s, key.name) : key.column;
    const std::optional<QSqlError> failure = stepRows(s, [&] {
        if (read.rows.size() == maxRows) {
            read.more = true;
            return false;
        }
        if (shape && read.rows.empty())
            read.shape = shapeNow(s, true);
        QVariantList values;
        values.reserve(read.keyColumn >= 0 ? columns - 1 : columns);
        for (int i = 0; i < columns; ++i)
            if (i != read.keyColumn)
                values.append(columnAsDriver(s, i, precision));
        const qint64 rowKey =
            read.keyColumn >= 0 ? columnAsDriver(s, read.keyColumn, precision).toLongLong() : 0;
        read.rows.emplace_back(rowKey, std::move(values));
        return true;
    });
    throwWhenBusy(failure, prepared);
    if (failure)
        return std::nullopt;
    if (shape && read.rows.empty())
        read.shape = shapeNow(s, false);
    return read;
}

Mark markOf(const QSqlQuery& ran) {
    Mark mark;
    sqlite3_stmt* s = engineStatement(ran);
    if (!s)
        return mark;
    sqlite3* connection = sqlite3_db_handle(s);
    mark.statement = s;
    mark.prepared = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_REPREPARE, 0);
    // The pager's count as of the run's read of the file: it moves with every change to the file, by
    // this connection or another, and is brought up to date when a read begins.
    if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_DATA_VERSION, &mark.version) != SQLITE_OK)
        mark.version = 0;
    mark.changes = sqlite3_total_changes64(connection);
    return mark;
}

std::optional<List> list(QSqlQuery& prepared, const QVariantList& params, Key key, const ListRead& how) {
    sqlite3_stmt* s = boundStatement(prepared, params, true);
    if (!s)
        return std::nullopt;
    const QSql::NumericalPrecisionPolicy precision = prepared.numericalPrecisionPolicy();
    const int columns = sqlite3_column_count(s);
    const int keyColumn = key.name ? columnNamed(s, key.name) : key.column;
    List read;
    size_t passed = 0;
    const std::optional<QSqlError> failure = stepRows(s, [&] {
        if (passed < how.skip) {
            ++passed;
            return true;
        }
        if (read.keys.size() == how.keys) {
            read.more = true;
            return false;
        }
        ++read.stepped;
        // A key as the driver would hand it over and convert it.
        const qint64 rowKey = keyColumn < 0 ? 0
                              : sqlite3_column_type(s, keyColumn) == SQLITE_INTEGER
                                  ? sqlite3_column_int64(s, keyColumn)
                                  : columnAsDriver(s, keyColumn, precision).toLongLong();
        if (rowKey > how.highest)
            return true;
        if (read.rows.size() < how.withValues) {
            if (read.rows.empty())
                read.shape = shapeNow(s, true);
            QVariantList values;
            values.reserve(keyColumn >= 0 ? columns - 1 : columns);
            for (int i = 0; i < columns; ++i)
                if (i != keyColumn)
                    values.append(columnAsDriver(s, i, precision));
            read.rows.emplace_back(rowKey, std::move(values));
        }
        read.keys.push_back(rowKey);
        return true;
    });
    throwWhenBusy(failure, prepared);
    if (failure)
        return std::nullopt;
    if (read.rows.empty())
        read.shape = shapeNow(s, false);
    read.mark = markOf(prepared);
    return read;
}

bool walk(QSqlQuery& prepared, const QVariantList& params, const std::function<void(const RowView&)>& each) {
    sqlite3_stmt* s = boundStatement(prepared, params, true);
    if (!s)
        return false;
    const RowView row(s, prepared.numericalPrecisionPolicy());
    bool handed = false;
    const std::optional<QSqlError> failure = stepRows(s, [&] {
        each(row);
        handed = true;
        return true;
    });
    if (failure && handed)
        throw statementFailure(*failure, prepared.lastQuery(), true);
    throwWhenBusy(failure, prepared);
    return !failure;
}

bool write(QSqlQuery& prepared, const QVariantList& params) {
    sqlite3_stmt* s = boundStatement(prepared, params, false);
    if (!s)
        return false;
    const int result = sqlite3_step(s);
    if (result == SQLITE_DONE) {
        sqlite3_reset(s);
        return true;
    }
    const QSqlError error = engineFailure(s, result);
    sqlite3_reset(s);
    throw statementFailure(error, prepared.lastQuery(), true);
}

QByteArray shapeOf(const QSqlQuery& ran) {
    sqlite3_stmt* s = engineStatement(ran);
    return s ? shapeNow(s, sqlite3_stmt_busy(s) != 0) : QByteArray();
}

} // namespace platform::direct

namespace platform {

bool RowView::isNull(int column) const {
    return m_statement ? sqlite3_column_type(m_statement, column) == SQLITE_NULL : m_query->isNull(column);
}

QVariant RowView::driverValue(int column) const {
    return m_statement ? direct::columnAsDriver(m_statement, column, m_precision) : m_query->value(column);
}

qint64 RowView::integer(int column) const {
    // A whole number is the same from the engine; any other value converts as the driver's does.
    if (m_statement && sqlite3_column_type(m_statement, column) == SQLITE_INTEGER)
        return sqlite3_column_int64(m_statement, column);
    return driverValue(column).toLongLong();
}

QByteArrayView RowView::utf8(int column) const {
    if (m_statement) {
        // A whole number, a null and plain ASCII text read the same straight from the engine; a REAL,
        // other text and a blob are converted as the driver converts them.
        const int type = sqlite3_column_type(m_statement, column);
        if (type == SQLITE_INTEGER || type == SQLITE_NULL || type == SQLITE_TEXT) {
            const QByteArrayView text(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                                      sqlite3_column_bytes(m_statement, column));
            if (type != SQLITE_TEXT || direct::isAscii(text))
                return text;
        }
    }
    m_text = driverValue(column).toString().toUtf8();
    return m_text;
}

} // namespace platform
