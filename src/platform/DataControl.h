#pragma once
// A data control: a cursor over the rows of a table or of a query text on one database
// connection, as the windows bind them. A table walks its rows in stored order (rowid). A control
// bound to a table, or to a query that reads one table, can add, edit and delete rows; its changes
// are written with bound parameters only.
//
// Which rows the control walks is fixed at refresh, without reading them all:
// - A table walks its rows in key order (rowid) and is positioned by key. Refresh notes the
//   highest key; rows added later by anyone else are not walked, rows this control adds are. A
//   row's values are read when the control stands on it, with a few rows ahead in the direction
//   of travel (many when stepping, a few after a jump). A jump reads the row again, so a change
//   made elsewhere shows then. position() and recordCount() ask the engine when called.
// - A query that reads one table keeps the keys of its rows in its own order. Refresh reads the
//   first rows whole; the keys of the rest are read only when a move, a find or the count needs
//   them (all at once where the engine sorts every row anyway), and a row's values when the
//   control stands on it. Rows added after the refresh stay out; a row that was there is walked
//   once, however other desks add, delete or move rows in the order meanwhile. Before any data
//   control writes to that table, such a control reads its remaining keys.
// - Any other query is read whole, once, at refresh.
// No statement of the control stays open between calls: while the program waits for its operator,
// the control holds no lock on the file.
// A row that another data control deleted since the refresh is still counted and can be stood
// on, but it reads as no values (invalid, as with no current row), a find passes over it, and
// edit(), update() and setBookmark() throw dberr::RowMissing for it. Rows deleted by plain
// statements are walked while the control still holds them, and are gone once it reads again.
// A row the database could not read (busy, damaged, unreadable) is never shown as such a row:
// reading it throws DatabaseError.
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
#include "DirectRead.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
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
    ~DataControl() override;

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
    // Both may ask the engine (a count); call them when needed rather than at every move.
    int recordCount() const;
    int position() const; // 0-based, -1 before the first row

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
    // The fields the source reads, without values, and the values of the current row in their order
    // (those of record(), without building the record): a window that loads a row at every move
    // finds its columns once. A value missing from the list is invalid, as at BOF/EOF.
    const QSqlRecord& fields() const { return m_src.fields; }
    QVariantList values() const;
    // The values of the row at a position of a query's rows (0 first), without moving the control: a
    // grid reads the rows it shows. A row not read yet is read with the rows that follow it; a row
    // deleted elsewhere, or a position past the last row, has none. Throws DatabaseError as values()
    // does. A table's rows are placed by key, not by position: read one as a query.
    QVariantList rowAt(int position) const;
    // Sets a field of the pending row (edit or add mode only; throws DatabaseError otherwise). Any
    // field of the written table may be set, even one the query does not read. At update() a value
    // for an INTEGER or REAL column is converted (Booleans to 0/1, blank text to null); text that is
    // not a number is refused with dberr::Constraint.
    void setValue(const QString& field, const QVariant& value);

    // Searches from the first row (findFirst) or after the current one (findNext); on a match the
    // control stands there, otherwise it stays where it was and noMatch() is true.
    // A predicate is the slow path: every row from the start point on is read and handed to it, in
    // large batches. Use it only where the test needs C++; field = value runs in the database.
    bool findFirst(const Predicate& match);
    bool findNext(const Predicate& match);
    bool findLast(const Predicate& match);
    bool findPrevious(const Predicate& match);
    // field = value, searched by the database through the table's indexes: numbers compare as
    // numbers, text without regard to case (accented letters included), null matches null.
    // sameValue() is the rule, the same one a predicate would apply.
    bool findFirst(const QString& field, const QVariant& value);
    bool findNext(const QString& field, const QVariant& value);
    bool findLast(const QString& field, const QVariant& value);
    bool findPrevious(const QString& field, const QVariant& value);
    bool noMatch() const { return m_noMatch; }
    static bool sameValue(const QVariant& stored, const QVariant& sought);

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
    // What a record source resolves to; worked out once per source and connection.
    struct Source {
        QString connection;
        QString text;
        QString table;               // the table written to, empty when read-only
        std::vector<Column> columns; // of table
        QSqlRecord fields;           // the fields the source reads, without values
        QString keyedSql;            // a one-table query with its rows' keys as one more column
        QString file;                // the database file, with table: which controls share rows
        bool isTable = false;
        bool resolved = false;
    };
    enum class State { Empty, Bof, Eof, Row, Gap }; // Gap: the current row was just deleted
    using RowTest = std::function<bool(const QVariantList&)>;

    struct Statement {
        const QSqlDriver* driver; // the connection it was prepared on
        std::shared_ptr<QSqlQuery> query;
        QHash<QByteArray, QSqlRecord> fields; // without the key, as the driver gave them, by shape of run
        bool fewRows = false;              // a one-table query whose last refresh read all its rows at once
        std::optional<bool> sortsEveryRow; // its plan sorts every row before the first (no index)
    };
    QSqlDatabase database() const;
    Statement& statement(const QSqlDatabase& db, const QString& sql, bool again = false) const;
    std::shared_ptr<QSqlQuery> run(const QString& sql, const QVariantList& params = {}) const;
    std::vector<std::pair<qint64, QVariantList>> readKeyed(const QString& sql,
                                                           const QVariantList& params) const;
    std::optional<qint64> highestKey() const;
    bool refreshDirect(const QString& sql);
    void refreshThroughDriver(const QString& sql);
    void refreshList(const QString& sql);
    direct::List readList(const QString& sql, const QVariantList& params, const direct::ListRead& how,
                          QSqlRecord* fields = nullptr) const;
    bool sortsEveryRow(const QString& sql) const;
    direct::List listThroughDriver(const QString& sql, const QVariantList& params,
                                   const direct::ListRead& how, QSqlRecord* fields) const;
    std::pair<QSqlRecord, int> shownFields(QSqlRecord fields) const;
    void useFields(const QSqlRecord& fields);
    void addRow(qint64 key, QVariantList&& values);
    const Source& resolve(const QSqlDatabase& db);
    void requireCurrent() const;
    void requireUpdatable() const;
    QString updatableTable() const;
    const QVariantList& currentValues() const;
    QSqlRecord recordOf(const QVariantList& values) const;
    int fieldIndex(const QString& field) const;
    QSqlRecord readTableRow(qint64 rowid) const;
    void dropPending();
    void positioned(State state, qint64 key, int direction, bool stepping);
    bool isTableMode() const { return m_src.isTable; }
    QString columnList() const;

    // Tables: rows by key.
    std::optional<qint64> storedNeighbour(qint64 key, int direction, bool inclusive, size_t count) const;
    void dropWindow() const;
    void readWindow(qint64 from, int direction, size_t count, bool inclusive) const;
    std::optional<qint64> neighbour(qint64 key, int direction, bool inclusive, size_t count) const;
    int countBefore(std::optional<qint64> key) const;
    std::optional<qint64> extraNeighbour(qint64 key, int direction, bool inclusive) const;
    std::vector<qint64> ghosts() const;
    bool tableFindField(int field, const QVariant& value, qint64 from, int direction, bool inclusive);
    bool tableWalk(const RowTest& test, qint64 from, int direction, bool inclusive);
    void tableMove(std::optional<qint64> key, int direction, bool stepping, State otherwise,
                   std::optional<int> at = std::nullopt);

    // Queries: rows by position.
    bool loadKeys(size_t upTo) const; // true when a row at that index exists
    void loadAllKeys() const { loadKeys(SIZE_MAX); }
    QString keyedRowsSql(size_t keys) const;
    QHash<qint64, QVariantList> readKeyedRows(const std::vector<qint64>& keys) const;
    int indexOfKey(qint64 key) const;
    void listMove(int index, int direction = 1, bool stepping = false);
    bool listWalk(const RowTest& test, int from, int step);
    bool listFindField(int field, const QVariant& value, int from, int step);

    bool find(const Predicate& match, int which);
    bool findField(const QString& field, const QVariant& value, int which);
    void beforeWrite(); // other controls on the same table take their remaining keys first
    static std::vector<DataControl*>& liveControls();
    QString tableId() const;

    mutable QHash<QString, Statement> m_statements;
    mutable QHash<QString, int> m_fieldIndex; // case-folded name -> field
    mutable QString m_columnList;             // the fields quoted for a statement
    mutable QSqlRecord m_columnListFields;    // the fields m_columnList was made of

    QString m_connection;
    QString m_source;
    QVariantList m_params;
    Source m_src;

    // Tables.
    State m_state = State::Empty;
    qint64 m_key = 0;    // the current row, or the deleted one in a gap
    qint64 m_maxKey = 0; // the highest key at refresh
    quint64 m_generation = 0;
    std::vector<qint64> m_added; // rows this control added since the refresh
    // Rows read around the current one: a run of consecutive keys [m_windowLow, m_windowHigh]
    // holding every stored row between them when read.
    mutable std::vector<std::pair<qint64, QVariantList>> m_windowRows;
    mutable qint64 m_windowLow = 1;
    mutable qint64 m_windowHigh = 0;
    mutable QVariantList m_single; // a row outside the window (added, or deleted elsewhere)
    mutable std::optional<qint64> m_singleKey;
    mutable std::optional<int> m_count;
    mutable std::optional<int> m_position; // known after a step from a known position
    // The matches a field find read ahead of the one it stood on, for the findNext/findPrevious
    // that usually follow; dropped by any write to the table.
    struct FindAhead {
        int field = -1;
        QVariant value;
        int direction = 0;
        qint64 from = 0; // the key the rows follow
        std::vector<std::pair<qint64, QVariantList>> rows;
        bool complete = false; // no further stored match
    };
    std::optional<FindAhead> m_findAhead;

    // Queries.
    mutable std::vector<qint64> m_keys;            // rowids, or positions when read whole
    mutable std::vector<QVariantList> m_wholeRows; // a query read whole
    mutable bool m_keysComplete = true;
    mutable size_t m_keysStepped = 0;               // rows of the keys' statement taken so far
    mutable std::optional<direct::Mark> m_keysMark; // what its runs so far saw of the file
    mutable QHash<qint64, int> m_keyIndex;          // key -> position, built when a bookmark needs it
    mutable QHash<qint64, QVariantList> m_window;
    bool m_keyed = false; // a one-table query: rows read by key when needed
    int m_direction = 1;
    size_t m_readAhead = 1;
    int m_pos = -1;
    bool m_deleted = false;

    bool m_noMatch = false;
    bool m_enabled = true;
    EditMode m_mode = EditMode::None;
    QSqlRecord m_pending; // every column of the written table
    std::vector<bool> m_changed;
};

} // namespace platform
