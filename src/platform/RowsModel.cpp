/*
 * Implements the grid model over a DataControl. setQuery() and clear() reset the model and raise a
 * generation count. data() reads each row by its position through the control. A read failure is
 * kept, so every later value comes back empty, and it is announced once, queued, through
 * tellFailure(). tellFailure() ignores a notice left over from an earlier generation.
 */
#include "RowsModel.h"

#include "Boundary.h"

namespace platform {

RowsModel::RowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void RowsModel::setQuery(const QString& sql, const QSqlDatabase& db) {
    beginResetModel();
    forgetFailure();
    m_shown = false;
    m_count = 0;
    m_headings.clear();
    // This guard's destructor ends the reset even when refresh() or recordCount() throws, so the
    // views never stay inside a begun reset; m_shown then stays false.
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
    forgetFailure();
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
    if (m_failure || !index.isValid() || index.row() >= m_count ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // A DatabaseError from the row is caught here rather than thrown into the grid's paint.
    // failed() records it, and the m_failure test above then returns empty for every later call.
    return guarded(this, [&]() -> QVariant {
        try {
            return m_rows.rowAt(index.row()).value(index.column());
        } catch (const DatabaseError& e) {
            failed(e);
            return {};
        }
    });
}

void RowsModel::failed(const DatabaseError& error) const {
    m_failure = error;
    auto* self = const_cast<RowsModel*>(this);
    // The notice is queued, so it comes after the grid's current call returns, and it carries the
    // generation as it is now. The const_cast is there because data() is const.
    invokeGuarded(
        self, [self, generation = m_generation] { self->tellFailure(generation); }, Qt::QueuedConnection);
}

void RowsModel::tellFailure(int generation) {
    // Not when the model shows other rows by now. A copy: the window may set the model afresh as it
    // is told.
    if (!m_failure || generation != m_generation)
        return;
    const DatabaseError error = *m_failure;
    emit readFailed(error);
}

void RowsModel::forgetFailure() {
    m_failure.reset();
    // Raising the generation makes a notice still queued for the previous query return without
    // emitting.
    ++m_generation;
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return guarded(this, [&] {
        if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            // A heading given by setHeaderData() wins over the field's name; setQuery() and
            // clear() drop the given headings.
            if (const auto given = m_headings.constFind(section); given != m_headings.cend())
                return *given;
            if (section >= 0 && section < columnCount())
                return QVariant(m_rows.fields().fieldName(section));
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    });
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
