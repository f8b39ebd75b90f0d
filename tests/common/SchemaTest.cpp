#include "common/Schema.h"
#include "Fixture.h"
#include "platform/Database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace {

// "name type" of every column of `table`, in order.
QStringList colonne(const QString& connection, const QString& table) {
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(connection));
    q.exec(QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(table));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    return out;
}

class SchemaTest : public Fixture {};

// The payment reports copy a payment into pagamenti2 column by column: a column added to
// Pagamenti_1 and forgotten in the work table would silently vanish from every report.
TEST_F(SchemaTest, PaymentWorkTableHoldsEveryPaymentColumn) {
    const QString main = QLatin1String(common::kMainConnection);
    const QString reports = QLatin1String(common::kReportsConnection);
    platform::openDatabase(main, path(QStringLiteral("main.db")), common::mainMigrations());
    platform::openDatabase(reports, path(QStringLiteral("reports.db")), common::reportsMigrations());

    QStringList expected = colonne(main, QStringLiteral("Pagamenti_1"));
    ASSERT_FALSE(expected.isEmpty());
    expected << QStringLiteral("titolo_report TEXT");
    EXPECT_EQ(colonne(reports, QStringLiteral("pagamenti2")), expected);

    platform::closeDatabase(main);
    platform::closeDatabase(reports);
}

} // namespace
