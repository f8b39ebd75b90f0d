#pragma once
// A fixture row written from a map of column names to values (names quoted, values bound).
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

namespace testsupport {

// The new row's rowid. Throws DatabaseError as platform::exec does.
qint64 insertRow(const QSqlDatabase& db, const QString& table, const QVariantMap& columns);

} // namespace testsupport
