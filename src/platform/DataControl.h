#pragma once
// A data control: a cursor over the rows of a table or of a query text on one database
// connection, as the windows bind them. A table walks its rows in stored order (rowid). A control
// bound to a table, or to a query that reads one table, can add, edit and delete rows; its changes
// are written with bound parameters only.
//
// Which rows the control walks is fixed at refresh. A table's refresh reads only the rows' keys,
// so that a register of many thousand rows opens at once: a row's values are read when the control
// stands on it, together with a few rows ahead in the direction of travel, so that stepping with
// moveNext/movePrevious is cheap; any other positioning (refresh, first, last, find, bookmark, a
// write) reads the row again, so a change made elsewhere shows then. A find reads the rows it walks
// in batches. A table row that someone else deleted since the refresh is still counted and can be
// stood on, but it reads as no values (invalid, as with no current row), a find passes over it, and
// edit(), update() and setBookmark() throw dberr::RowMissing for it.
// A query's rows are read whole at refresh: its select list, WHERE and ORDER BY may lean on each
// other (aliases, column numbers, bound parameters), so its rows are not read again piecemeal.
//
// A query counts as reading one table when it is a plain SELECT whose FROM names a single table
// (an alias allowed) with no join, DISTINCT, GROUP BY, compound or aggregate at its top level;
// subqueries in its WHERE are fine. Any other query is read-only: addNew, edit and deleteCurrent
// throw DatabaseError(dberr::NotUpdatable).
//
// Table and field names given to the control compare without regard to case, non-ASCII letters
// included. Inside a query text the database matches the names itself, and it folds the case of
// ASCII letters only: write accented letters there as the schema does. Moving the
// control (or refreshing it) drops a pending edit or added row, as a recordset does.
// Failures throw DatabaseError with the numbers listed in Database.h.
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

class DataControl : public QObject {
    Q_OBJECT
public:
    enum class EditMode { None, Edit, AddNew };
    using Bookmark = qint64; // the row's rowid (or its position for a read-only query)
    using Predicate = std::function<bool(const QSqlRecord&)>;

    explicit DataControl(QObject* parent = nullptr);

    // The connection the control works on (a QtSql connection name).
    void setConnection(const QString& connectionName);
    QString connection() const { return m_connection; }
    // A table name, or a query text (anything containing a blank) with optional bound parameters.
    // Takes effect at the next refresh(), as with the record source of a data control.
    void setRecordSource(const QString& tableOrQuery, const QVariantList& params = {});
    QString recordSource() const { return m_source; }

    // Reads the rows again and stands on the first (BOF and EOF when there is none).
    // Throws DatabaseError when the source cannot be read.
    void refresh();

    bool bof() const;
    bool eof() const;
    // False at BOF/EOF and after deleteCurrent(), until the control is moved.
    bool hasCurrent() const;
    int recordCount() const { return static_cast<int>(m_rows.size()); }
    int position() const { return m_pos; } // 0-based, -1 before the first row

    void moveFirst();
    void moveLast();
    void moveNext();     // past the last row: EOF
    void movePrevious(); // before the first row: BOF

    // The current row (an empty record at BOF/EOF). In edit or add mode: the pending values.
    QSqlRecord record() const;
    // Field names compare without regard to case; an unknown field throws DatabaseError
    // (dberr::UnknownField). With no current row (and nothing pending) the value is invalid.
    QVariant value(const QString& field) const;
    QStringList fieldNames() const;
    // Sets a field of the pending row (edit or add mode only; throws DatabaseError otherwise). Any
    // field of the written table may be set, even one the query does not read. At update() a value
    // for an INTEGER or REAL column is converted (Booleans to 0/1, blank text to null); text that is
    // not a number is refused with dberr::Constraint.
    void setValue(const QString& field, const QVariant& value);

    // Searches from the first row (findFirst) or after the current one (findNext); on a match the
    // control stands there, otherwise it stays where it was and noMatch() is true.
    bool findFirst(const Predicate& match);
    bool findNext(const Predicate& match);
    bool findLast(const Predicate& match);
    bool findPrevious(const Predicate& match);
    // field = value: numbers compare as numbers, text without regard to case, null matches null.
    bool findFirst(const QString& field, const QVariant& value);
    bool findNext(const QString& field, const QVariant& value);
    bool findLast(const QString& field, const QVariant& value);
    bool findPrevious(const QString& field, const QVariant& value);
    bool noMatch() const { return m_noMatch; }

    // Editing. update() writes the pending row; after an added row is written it is current.
    void addNew();
    void edit();
    void update();        // throws DatabaseError; the pending row stays pending on failure
    void cancelUpdate();  // drops the pending row
    void deleteCurrent(); // the control then stands on no row until moved: moveNext goes to the
                          // row that followed, movePrevious to the one before
    EditMode editMode() const { return m_mode; }

    Bookmark bookmark() const;
    void setBookmark(Bookmark mark); // throws DatabaseError when the row no longer exists

    // A disabled control keeps the user from moving it (the windows grey its navigation).
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

signals:
    // Whenever the control is positioned: navigation, refresh, find, bookmark, an added row written.
    void repositioned();
    void enabledChanged(bool enabled);

private:
    struct Column {
        QString name;
        QString type; // as declared
    };
    struct Row {
        qint64 key;          // rowid, or position
        QVariantList values; // in m_fields order; left empty for a table, whose rows are read by key
    };
    // Whether the values in a row's list (m_fields order) satisfy a search.
    using RowTest = std::function<bool(const QVariantList&)>;
    // direction: the way the control is likely to go on (+1 or -1), for reading rows ahead.
    // stepping: a move to the neighbouring row, which may show rows already read; any other move
    // reads the row again.
    void moveTo(int index, int direction = 1, bool stepping = false);
    void requireCurrent() const;
    void requireUpdatable() const;
    QString updatableTable() const;
    QSqlDatabase database() const;
    const QVariantList& currentValues() const;
    QSqlRecord recordOf(const QVariantList& values) const;
    QHash<qint64, QVariantList> readRows(const std::vector<qint64>& keys, int onlyField) const;
    QSqlRecord readTableRow(qint64 rowid) const;
    void storeTableRow(Row& row, const QSqlRecord& tableRow) const;
    bool walk(const RowTest& test, int from, int step, int onlyField = -1);
    bool find(const Predicate& match, int from, int step);
    bool findField(const QString& field, const QVariant& value, int from, int step);
    void dropPending();

    QString m_connection;
    QString m_source;
    QVariantList m_params;
    QString m_table;               // the table written to, empty when read-only
    std::vector<Column> m_columns; // of m_table
    QSqlRecord m_fields;           // the fields the source reads, without values
    std::vector<Row> m_rows;
    bool m_byKey = false; // a table: rows read by key when needed
    // Rows of a table read ahead of the current one in the direction of travel, by key; a row that
    // could not be read has no values.
    mutable QHash<qint64, QVariantList> m_window;
    int m_direction = 1;
    size_t m_readAhead = 1; // how many rows the next read of the current row takes
    int m_pos = -1;
    bool m_deleted = false; // the row at m_pos was deleted: no current row until moved
    bool m_noMatch = false;
    bool m_enabled = true;
    EditMode m_mode = EditMode::None;
    QSqlRecord m_pending; // every column of m_table
    std::vector<bool> m_changed;
};

} // namespace platform
