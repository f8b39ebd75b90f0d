#include "PaymentsFixture.h"

#include "Rows.h"
#include "common/Schema.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

void PaymentsFixture::SetUp() {
    Fixture::SetUp();
    fixedClock->set(QDateTime(QDate(2010, 3, 10), QTime(9, 0)));
    platform::openDatabase(QLatin1String(common::kMainConnection), path(QStringLiteral("RidevoRereruza.mdb")),
                           common::mainMigrations());
    platform::openDatabase(QLatin1String(common::kReportsConnection),
                           path(QStringLiteral("ReportsRidevoRereruza.mdb")), common::reportsMigrations());
}

void PaymentsFixture::TearDown() {
    Fixture::TearDown();
    platform::closeDatabase(QLatin1String(common::kMainConnection));
    platform::closeDatabase(QLatin1String(common::kReportsConnection));
}

QSqlDatabase PaymentsFixture::db() const {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

QVariant PaymentsFixture::value(const QString& sql, const QVariantList& params) const {
    return platform::scalar(db(), sql, params);
}

qint64 PaymentsFixture::count(const QString& sql, const QVariantList& params) const {
    return value(sql, params).toLongLong();
}

void PaymentsFixture::exec(const QString& sql, const QVariantList& params) const {
    platform::exec(db(), sql, params);
}

qint64 PaymentsFixture::addMember(const QString& fineIscrizione) const {
    return testsupport::insertRow(db(), QStringLiteral("Anagrafica"),
                                  {{"CodiceVisivo", 12},
                                   {"Cognome", "Rossi"},
                                   {"Nome", "Mario"},
                                   {"NumeroBadge", "0001"},
                                   {"Indirizzo", "Via Roma 1"},
                                   {"CF", " RSSMRA80 "},
                                   {"Cap", "00100"},
                                   {"Citta", "Roma"},
                                   {"DataInizioIscrizione", "2009-09-01"},
                                   {"DataFineIscrizione", fineIscrizione}});
}

qint64 PaymentsFixture::addSubscription(qint64 member, const QVariantMap& columns) const {
    QVariantMap c{{"CodiceCliente", member},
                  {"codiceabbonamento", 7},
                  {"NomeAbbonamento", "Palestra"},
                  {"DataInizioAbbonamento", "2010-01-01"},
                  {"DataFineAbbonamento", "2010-02-28"},
                  {"QuotaMensile", 50.0},
                  {"QuotaTrimestrale", 89.7},
                  {"QuotaAnnuale", 400.0},
                  {"giornaliero", 8.0},
                  {"IngressiConsentitiPeriodo", 9999}};
    for (auto it = columns.begin(); it != columns.end(); ++it)
        c.insert(it.key(), it.value());
    return testsupport::insertRow(db(), QStringLiteral("AbbonamentiClienti"), c);
}

void PaymentsFixture::addPayment(const QVariantMap& columns) const {
    QVariantMap c{{"Codice", 12}, {"CodiceAbbonamento", 7}, {"Importo", 50.0}};
    for (auto it = columns.begin(); it != columns.end(); ++it)
        c.insert(it.key(), it.value());
    testsupport::insertRow(db(), QStringLiteral("Pagamenti_1"), c);
}

QVariant PaymentsFixture::subscription(qint64 row, const char* column) const {
    return value(
        QStringLiteral("SELECT \"%1\" FROM AbbonamentiClienti WHERE rowid = ?").arg(QLatin1String(column)),
        {row});
}

QVariant PaymentsFixture::member(qint64 code, const char* column) const {
    return value(QStringLiteral("SELECT \"%1\" FROM Anagrafica WHERE Codice = ?").arg(QLatin1String(column)),
                 {code});
}

QString PaymentsFixture::snapshot() const {
    QString out;
    for (const char* table : {"Pagamenti_1", "AbbonamentiClienti", "Anagrafica"}) {
        QSqlQuery q =
            platform::exec(db(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
        while (q.next()) {
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i)
                out += r.value(i).toString() + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return out;
}
