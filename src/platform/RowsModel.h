#pragma once
// A grid's rows: the rows of a query read through a data control, the keys of its rows when the
// query is set and each row's values as the grid shows it, so that no statement stays open while the
// grid waits for its operator (a model that keeps its query open to read the rows that follow holds
// the file's read lock all that time, and no other desk can write). Columns are the query's fields,
// headed by their names unless setHeaderData() gives another heading.
#include "DataControl.h"
#include "Database.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <optional>

namespace platform {

class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowsModel(QObject* parent = nullptr);

    // Shows the rows of the query (or of the table named) on the database's connection, in the
    // query's order; rows added later are not shown. Throws DatabaseError when they cannot be read,
    // the model then showing none.
    void setQuery(const QString& sql, const QSqlDatabase& db);
    // Shows nothing, and forgets the headings given.
    void clear();
    // The fields the query reads, without values.
    QSqlRecord record() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // A row's value as it is stored (display and edit roles). A row deleted since the query was set
    // shows empty. A row the register does not give is never shown as an empty one: the grid is
    // painting, so the failure is not thrown through it; the model asks the register nothing more,
    // every value is empty from then on, and readFailed() tells it once, after the paint (queued),
    // for the window to set its grid aside. setQuery() and clear() start afresh.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

signals:
    // The rows shown cannot be read: told once for the query set, after the call that met it.
    void readFailed(const platform::DatabaseError& error);

private:
    // Remembers a row's failure and tells it once the grid's call is over.
    void failed(const DatabaseError& error) const;
    void tellFailure(int generation);
    void forgetFailure();

    DataControl m_rows;
    bool m_shown = false;
    int m_count = 0;
    QHash<int, QVariant> m_headings;                // by column
    mutable std::optional<DatabaseError> m_failure; // the rows' failure, for the query set
    int m_generation = 0;                           // the query set (setQuery, clear)
};

} // namespace platform
