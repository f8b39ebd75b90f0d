/*
 * Wraps one SQLite prepared statement taken from a Qt connection's own handle, so benchmarks can
 * time the C API without Qt in between. A CStatement owns its statement from construction to
 * destruction. bind, step and reset follow the C API's cycle, and column, text and readRow read
 * results as the C API returns them. Errors stop the run.
 */
#include "BenchSqlite.h"

#include <QSqlDriver>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <cstring>

namespace bench {

sqlite3* sqliteHandle(const QSqlDatabase& d) {
    const QVariant handle = d.driver()->handle();
    // The SQLite driver exposes its handle as a QVariant of type "sqlite3*"; any other driver
    // stops the run.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        qFatal("not an SQLite connection");
    return *static_cast<sqlite3* const*>(handle.constData());
}

CStatement::CStatement(const QSqlDatabase& d, const char* sql) {
    // A length of -1 makes SQLite read the SQL up to its terminating zero.
    if (sqlite3_prepare_v2(sqliteHandle(d), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(sqliteHandle(d)));
}

CStatement::~CStatement() {
    sqlite3_finalize(m_stmt);
}

void CStatement::bind(int at, qint64 value) {
    sqlite3_bind_int64(m_stmt, at, value);
}

void CStatement::bind(int at, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because the UTF-8 buffer is destroyed as the
    // function returns.
    sqlite3_bind_text(m_stmt, at, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

bool CStatement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        qFatal("%s", sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
    return rc == SQLITE_ROW;
}

void CStatement::reset() {
    // Bindings survive a reset, so the same values can be run again.
    sqlite3_reset(m_stmt);
}

void CStatement::run() {
    while (step()) {
    }
    reset();
}

int CStatement::column(const char* name) const {
    // Names are compared case-insensitively, and the first match wins.
    for (int i = 0; i < columns(); ++i)
        if (sqlite3_stricmp(sqlite3_column_name(m_stmt, i), name) == 0)
            return i;
    return -1;
}

QString CStatement::text(int i) const {
    // The text is fetched before its byte count, the order in which SQLite reports the count for
    // the UTF-8 text.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)),
                             sqlite3_column_bytes(m_stmt, i));
}

void CStatement::readRow() const {
    for (int i = 0; i < columns(); ++i) {
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            benchmark::DoNotOptimize(sqlite3_column_int64(m_stmt, i));
            break;
        case SQLITE_FLOAT:
            benchmark::DoNotOptimize(sqlite3_column_double(m_stmt, i));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            benchmark::DoNotOptimize(sqlite3_column_blob(m_stmt, i));
            benchmark::DoNotOptimize(sqlite3_column_bytes(m_stmt, i));
            break;
        // A NULL column has no value to read.
        default:
            break;
        }
    }
}

} // namespace bench
