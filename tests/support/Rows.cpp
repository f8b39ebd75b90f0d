/*
 * Thin test helpers over the platform database layer: a fixture row goes through
 * platform::insertRow, and the index list is read from sqlite_master through platform::exec.
 */
#include "Rows.h"

#include "platform/Database.h"

#include <QSqlQuery>

namespace testsupport {

qint64 insertRow(const QSqlDatabase& db, const QString& table, const QVariantMap& columns) {
    return platform::insertRow(db, table, columns);
}

QStringList indexesOf(const QSqlDatabase& db, bool roots) {
    QSqlQuery q = platform::exec(db, QStringLiteral("SELECT name, tbl_name, sql, rootpage FROM sqlite_master "
                                                    "WHERE type = 'index' ORDER BY name"));
    QStringList out;
    while (q.next()) {
        QStringList fields{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        // The root page is appended last, so a line with roots is the line without them plus one
        // more field.
        if (roots)
            fields << q.value(3).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace testsupport
