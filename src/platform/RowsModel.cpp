#include "RowsModel.h"

#include "Database.h"

namespace platform {

RowsModel::RowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void RowsModel::setQuery(const QString& sql, const QSqlDatabase& db) {
    beginResetModel();
    m_shown = false;
    m_count = 0;
    m_headings.clear();
    struct Reset {
        RowsModel* model;
        ~Reset() { model->endResetModel(); }
    } reset{this};
    const QString source = sql.trimmed();
    m_rows.setConnection(db.connectionName());
    // A table is read as a query: the grid places its rows by their position.
    m_rows.setRecordSource(source.contains(QLatin1Char(' '))
                               ? source
                               : QStringLiteral("SELECT * FROM %1").arg(quotedName(source)));
    m_rows.refresh();
    m_count = m_rows.recordCount();
    m_shown = true;
}

void RowsModel::clear() {
    beginResetModel();
    m_shown = false;
    m_count = 0;
    m_headings.clear();
    endResetModel();
}

QSqlRecord RowsModel::record() const {
    return m_shown ? m_rows.fields() : QSqlRecord();
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_shown ? 0 : m_rows.fields().count();
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_count || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.rowAt(index.row()).value(index.column());
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        if (const auto given = m_headings.constFind(section); given != m_headings.cend())
            return *given;
        if (section >= 0 && section < columnCount())
            return m_rows.fields().fieldName(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RowsModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || section < 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_headings.insert(section, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

} // namespace platform

#include "moc_RowsModel.cpp"
