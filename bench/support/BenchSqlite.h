#pragma once
// The floor of the one-row comparisons: statements through SQLite's C API on the connection's own
// handle, prepared once, their columns read as the C API hands them.
#include <QSqlDatabase>
#include <QString>
#include <sqlite3.h>

namespace bench {

sqlite3* sqliteHandle(const QSqlDatabase& d);

class CStatement {
public:
    CStatement(const QSqlDatabase& d, const char* sql); // a statement that does not prepare ends the run
    ~CStatement();
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    void bind(int at, qint64 value); // at: 1-based, as the C API counts
    void bind(int at, const QString& text);
    bool step(); // true while there is a row; ends the run on an error
    void reset();
    // The statement run to its end with what is bound; the statement is reset for the next run.
    void run();
    int columns() const { return sqlite3_column_count(m_stmt); }
    int column(const char* name) const; // -1 when the statement has no such column
    qint64 int64(int i) const { return sqlite3_column_int64(m_stmt, i); }
    QString text(int i) const;
    // Every column of the row read in its own type, as a reader of the row must.
    void readRow() const;
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace bench
