#include "Rows.h"

#include "platform/Database.h"

#include <QSqlQuery>
#include <QStringList>

namespace testsupport {

qint64 insertRow(const QSqlDatabase& db, const QString& table, const QVariantMap& columns) {
    QStringList names;
    QVariantList values;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << QLatin1Char('"') + it.key() + QLatin1Char('"');
        values << it.value();
    }
    return platform::exec(db,
                          QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                              .arg(table, names.join(QStringLiteral(", ")),
                                   QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                          values)
        .lastInsertId()
        .toLongLong();
}

} // namespace testsupport
