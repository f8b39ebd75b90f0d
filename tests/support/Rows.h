#pragma once
// A fixture row written from a map of column names to values (names quoted, values bound); the
// file's indexes as it holds them.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace testsupport {

// The new row's rowid. Throws DatabaseError as platform::exec does.
qint64 insertRow(const QSqlDatabase& db, const QString& table, const QVariantMap& columns);

// The file's indexes as sqlite_master holds them, by name: "name|table|definition", followed by
// "|root page" when `roots`.
QStringList indexesOf(const QSqlDatabase& db, bool roots);

} // namespace testsupport
