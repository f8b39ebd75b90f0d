/*
 * Builds the ground every payment test stands on and the helpers the tests use to fill and read
 * it. SetUp pins the shared clock, opens the main and reports connections with their migrations,
 * and routes printing to the recording `printer`. TearDown takes these back in reverse order.
 * Every query helper goes through the main connection that `db()` returns by name, so all of them
 * work only between SetUp and TearDown. Each add helper starts from a default row in a
 * QVariantMap, lets the caller's map replace or add columns, and inserts the result. `snapshot`
 * dumps the three payment tables for a before-and-after comparison.
 */
#include "PaymentsFixture.h"

#include "Rows.h"
#include "common/Schema.h"
#include "payments/StampaRicevuta.h"
#include "platform/Database.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QWidget>

void PaymentsFixture::SetUp() {
    Fixture::SetUp();
    // Every test here sees 10 March 2010 at 09:00 as now. The default rows are placed around that
    // day: the membership starts 2009-09-01 and ends 2010-08-31, and the subscription ended
    // 2010-02-28.
    fixedClock->set(QDateTime(QDate(2010, 3, 10), QTime(9, 0)));
    // Each connection is opened under its own name and brought up to date by its migration list.
    // The file names are resolved by the base fixture's `path()`.
    platform::openDatabase(QLatin1String(common::kMainConnection), path(QStringLiteral("RidevoRereruza.mdb")),
                           common::mainMigrations());
    platform::openDatabase(QLatin1String(common::kReportsConnection),
                           path(QStringLiteral("ReportsRidevoRereruza.mdb")), common::reportsMigrations());
    // From here on, anything the code prints lands in the `printer` member. The pointer must be
    // cleared before the fixture object goes away, which TearDown does first.
    platform::setPrintDevice(&printer);
}

void PaymentsFixture::TearDown() {
    // The print device is detached before anything else is torn down, so no later step can reach
    // the member printer.
    platform::setPrintDevice(nullptr);
    Fixture::TearDown();
    platform::closeDatabase(QLatin1String(common::kMainConnection));
    platform::closeDatabase(QLatin1String(common::kReportsConnection));
}

// This looks up the connection that SetUp opened and does not open a new one. Calling it outside
// SetUp and TearDown finds no open database.
QSqlDatabase PaymentsFixture::db() const {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

QVariant PaymentsFixture::value(const QString& sql, const QVariantList& params) const {
    return platform::scalar(db(), sql, params);
}

// A NULL or non-numeric result converts to 0 through toLongLong.
qint64 PaymentsFixture::count(const QString& sql, const QVariantList& params) const {
    return value(sql, params).toLongLong();
}

void PaymentsFixture::exec(const QString& sql, const QVariantList& params) const {
    platform::exec(db(), sql, params);
}

// The CF is stored with its surrounding spaces as written. The returned key is what
// `addSubscription` and `member` take as the member.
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
    // QVariantMap keys are case-sensitive. An override spelled "CodiceAbbonamento" therefore adds
    // a second column entry instead of replacing "codiceabbonamento".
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
    // The defaults, Codice 12 and CodiceAbbonamento 7, match the visible number of `addMember` and
    // the type code of `addSubscription`, so the row belongs to that pair unless it is overridden.
    QVariantMap c{{"Codice", 12}, {"CodiceAbbonamento", 7}, {"Importo", 50.0}};
    for (auto it = columns.begin(); it != columns.end(); ++it)
        c.insert(it.key(), it.value());
    // The inserted key is discarded; tests that need the key use `addReceiptPayment`.
    testsupport::insertRow(db(), QStringLiteral("Pagamenti_1"), c);
}

QVariant PaymentsFixture::subscription(qint64 row, const char* column) const {
    // Only the row key is bound as a parameter. The column name is pasted into the SQL text inside
    // double quotes, so it must be a real column name. Subscriptions are found by rowid, members
    // by Codice.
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
    // The tables are always visited in this order and their rows by rowid, so two snapshots of
    // unchanged tables give identical strings. Each value is followed by '|' and each row by a
    // newline. A NULL converts to empty text, so it looks the same as an empty string.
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

qint64 PaymentsFixture::addReceiptPayment(const QVariantMap& columns) const {
    // The defaults describe a cash monthly fee for March 2025. The "Città" key is built from UTF-8
    // so that the accented column name arrives intact.
    QVariantMap row = {{"Codice", 12},
                       {"codicecliente", 3},
                       {"Cognome", "Rossi"},
                       {"Nome", "Mario"},
                       {"CF", "RSSMRA80A01H501U"},
                       {"Indirizzo", "Via Roma 1"},
                       {"CAP", "20100"},
                       {QString::fromUtf8("Città"), "Milano"},
                       {"Data", "2025-03-14"},
                       {"Importo", 50.0},
                       {"ImportoNormale", 50.0},
                       {"tipo_rata", "mensile"},
                       {"rata", "marzo"},
                       {"tipo_abbonamento", "Sala pesi"},
                       {"inizioperiodo", "2025-03-01"},
                       {"fineperiodo", "2025-03-31"},
                       {"Contanti", 1}};
    for (auto it = columns.begin(); it != columns.end(); ++it)
        row.insert(it.key(), it.value());
    return testsupport::insertRow(db(), QStringLiteral("Pagamenti_1"), row);
}

void PaymentsFixture::setVarie(const QVariantMap& columns) const {
    QStringList assign;
    QVariantList values;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        // Each key becomes a quoted column name, and its value is bound in the same loop order,
        // which keeps the placeholders and the values aligned. There is no WHERE clause, so every
        // row of Varie is updated. The map must not be empty, because an empty map leaves nothing
        // after SET.
        assign << QStringLiteral("\"%1\" = ?").arg(it.key());
        values << it.value();
    }
    exec(QStringLiteral("UPDATE Varie SET ") + assign.join(QStringLiteral(", ")), values);
}

void PaymentsFixture::setLayout(const QVariantMap& columns) const {
    QVariantMap all;
    // Every field listed in `payments::kCampiLayout` is first set to 0, then the caller's entries
    // replace theirs. The whole set is written by one `setVarie` call, so no layout field keeps a
    // value from an earlier test.
    for (const char* field : payments::kCampiLayout)
        all.insert(QLatin1String(field), 0);
    for (auto it = columns.begin(); it != columns.end(); ++it)
        all.insert(it.key(), it.value());
    setVarie(all);
}

void PaymentsFixture::screenshot(QWidget* w, const char* name) {
    // When the variable is unset or empty, nothing is written. Otherwise the file is `name` plus
    // ".png" inside that directory.
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png")));
}

void PaymentsFixture::savePdf(const std::vector<platform::PrintedText>& page, const char* name) {
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    // A temporary PDF device receives the single page, under the same directory rule as
    // `screenshot`.
    if (!dir.isEmpty())
        platform::PdfPrintDevice(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".pdf")))
            .sendPage(page);
}
