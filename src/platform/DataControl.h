#pragma once
// A data control: a cursor over the rows of a table or of a query text on one database
// connection, as the windows bind them. Rows are read at refresh; a table walks its rows in stored
// order (rowid). A control bound to a table, or to a query that reads one table, can add, edit and
// delete rows; its changes are written with bound parameters only.
#include <QObject>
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
    bool hasCurrent() const { return !bof() && !eof(); }
    int recordCount() const { return static_cast<int>(m_rows.size()); }
    int position() const { return m_pos; } // 0-based, -1 before the first row

    void moveFirst();
    void moveLast();
    void moveNext();     // past the last row: EOF
    void movePrevious(); // before the first row: BOF

    // The current row (an empty record at BOF/EOF). In edit or add mode: the pending values.
    QSqlRecord record() const;
    QVariant value(const QString& field) const; // field names compare without regard to case
    QStringList fieldNames() const;
    // Sets a field of the pending row (edit or add mode only; throws DatabaseError otherwise).
    void setValue(const QString& field, const QVariant& value);

    // Searches from the first row (findFirst) or after the current one (findNext); on a match the
    // control stands there, otherwise it stays where it was and noMatch() is true.
    bool findFirst(const Predicate& match);
    bool findNext(const Predicate& match);
    bool findLast(const Predicate& match);
    bool findPrevious(const Predicate& match);
    bool findFirst(const QString& field, const QVariant& value); // value comparison, case-insensitive text
    bool noMatch() const { return m_noMatch; }

    // Editing. update() writes the pending row; after an added row is written it is current.
    void addNew();
    void edit();
    void update();       // throws DatabaseError; the pending row stays pending on failure
    void cancelUpdate(); // drops the pending row
    void deleteCurrent(); // the control then stands on no row until moved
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
    struct Row {
        qint64 key; // rowid, or position
        QSqlRecord record;
    };
    void position(int index);
    void requireCurrent() const;
    QString updatableTable() const;

    QString m_connection;
    QString m_source;
    QVariantList m_params;
    QString m_table; // the table written to, empty when read-only
    std::vector<Row> m_rows;
    int m_pos = -1;
    bool m_eof = true;
    bool m_noMatch = false;
    bool m_enabled = true;
    EditMode m_mode = EditMode::None;
    QSqlRecord m_pending;
};

} // namespace platform
