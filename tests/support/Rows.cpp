#include "Rows.h"

#include "platform/Database.h"

namespace testsupport {

qint64 insertRow(const QSqlDatabase& db, const QString& table, const QVariantMap& columns) {
    return platform::insertRow(db, table, columns);
}

} // namespace testsupport
