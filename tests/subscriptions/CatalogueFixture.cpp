/*
 * Seeds the main and reports databases with the catalogue that the subscription window tests read.
 * Activities and readers come first, then three types with different fee shapes, then three
 * members holding the first type. Each member's row carries its own dates, counter and debt, and a
 * stale name and fee that differ from the type's. One payment and two transits for the first
 * member give the window history to show. onlyReader replaces the reader list for tests that need
 * a single reader.
 */
#include "CatalogueFixture.h"
#include "Rows.h"

#include "common/Schema.h"
#include "platform/Database.h"

#include <QSqlQuery>

void CatalogueFixture::SetUp() {
    Fixture::SetUp();
    platform::openDatabase(QLatin1String(common::kMainConnection), path(QStringLiteral("RidevoRereruza.mdb")),
                           common::mainMigrations());
    // The reports database is opened too, with its own migrations, and TearDown closes both
    // connections.
    platform::openDatabase(QLatin1String(common::kReportsConnection),
                           path(QStringLiteral("ReportsRidevoRereruza.mdb")), common::reportsMigrations());

    // Three activities of one resource group; the window reads their numbers and names.
    for (const auto& [numero, nome] : {std::pair{3, "Yoga"}, {7, "Aerobica"}, {9, "Pilates"}})
        exec(QString::fromUtf8(
                 "INSERT INTO \"Attività\" (\"NumeroAttività\", \"NomeAttività\", GruppoRisorse) "
                 "VALUES (?, ?, 1)"),
             {numero, QString::fromUtf8(nome)});
    // Two readers share the place "Ingresso", so lists built from places see a duplicate.
    for (const auto& [codice, luogo] :
         {std::pair{1, "Sala pesi"}, {2, "Ingresso"}, {5, "Piscina"}, {6, "Ingresso"}, {32, "Spa"}})
        exec(QStringLiteral("INSERT INTO Lettori (Codice, Indirizzo, Locazione) VALUES (?, ?, ?)"),
             {codice, codice, QString::fromUtf8(luogo)});

    // Fees only: monthly, annual and daily, with 17 in Tornelli and the activities text "0".
    etàLibera = addType(QString::fromUtf8("Età libera"), {{"QuotaMensile", 50.0},
                                                          {"QuotaAnnuale", 480.0},
                                                          {"giornaliero", 1234.5},
                                                          {"Tornelli", 17},
                                                          {"attività", "0"}});
    // Instalments: 1200 in total, with a first instalment of 200, 5 instalments every 2 months
    // over 12 months, and at most 3 entries a week.
    nuotoRate = addType(QStringLiteral("Nuoto rate"),
                        {{"quotarateizzata", 1},
                         {"quotatotale", 1200.0},
                         {"primarata", 200.0},
                         {"Numerorate", 5},
                         {"durataabbonamento", 12},
                         {"cadenzarate", 2},
                         {"Tornelli", 17},
                         {"attività", QStringLiteral("3-7") + QString(19, QLatin1Char('-'))},
                         {"ingressilimitati", 1},
                         {"periodolimitazioneingressi", "Settimana"},
                         {"ingressiconsentitiperiodo", 3}});
    // One instalment whose stored first differs from the total: the window shows the total twice.
    sauna =
        addType(QStringLiteral("Sauna"),
                {{"attività", QString(20, QLatin1Char('-'))}, {"quotatotale", 80.0}, {"primarata", 30.0}});

    // Visible codes are 1, 2 and 3, taken from the list's size before each append; the row ids are
    // kept in members.
    for (const char* cognome : {"Rossi", "Bianchi", "Verdi"}) {
        const QSqlQuery q = platform::exec(
            db(), QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome) VALUES (?, ?, 'X')"),
            {members.size() + 1, QLatin1String(cognome)});
        members << q.lastInsertId().toLongLong();
    }
    // Each holds the type with its own dates, counters and debt, and an old fee.
    for (int i = 0; i < members.size(); ++i)
        exec(QStringLiteral(
                 "INSERT INTO AbbonamentiClienti (CodiceCliente, codiceabbonamento, NomeAbbonamento, "
                 "DataInizioAbbonamento, DataFineAbbonamento, IngressiEffettuatiPeriodo, "
                 "ImportoResiduo, QuotaMensile, Tornelli) VALUES (?, ?, 'Vecchio', '2024-01-0%1', "
                 "'2024-12-31', ?, ?, 45, 0)")
                 .arg(i + 1),
             {members.at(i), etàLibera, i + 4, 10.0 * i});
    // A payment of 50 on 1 Feb, for the first member's subscription to this type.
    exec(QStringLiteral("INSERT INTO Pagamenti_1 (Codice, codicecliente, Data, Importo, CodiceAbbonamento) "
                        "VALUES (1, ?, '2024-02-01', 50, ?)"),
         {members.first(), etàLibera});
    // Two transits on 2 Feb for visible code 1, the first member, at morning and evening.
    for (const char* ora : {"09:00", "18:30"})
        exec(
            QStringLiteral("INSERT INTO Transiti (Data, Ora, Codice, nota) VALUES ('2024-02-02', ?, 1, ' ')"),
            {QLatin1String(ora)});
}

void CatalogueFixture::TearDown() {
    Fixture::TearDown();
    platform::closeDatabase(QLatin1String(common::kMainConnection));
    platform::closeDatabase(QLatin1String(common::kReportsConnection));
}

QSqlDatabase CatalogueFixture::db() const {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

QVariant CatalogueFixture::value(const QString& sql, const QVariantList& params) const {
    return platform::scalar(db(), sql, params);
}

qint64 CatalogueFixture::count(const QString& sql, const QVariantList& params) const {
    return value(sql, params).toLongLong();
}

void CatalogueFixture::exec(const QString& sql, const QVariantList& params) const {
    platform::exec(db(), sql, params);
}

qint64 CatalogueFixture::addType(const QString& name, const QVariantMap& columns) const {
    QVariantMap c = columns;
    c.insert(QStringLiteral("NomeAbbonamento"), name);
    return testsupport::insertRow(db(), QStringLiteral("Abbonamenti"), c);
}

// Deletes every reader before inserting the one given, whose address is set equal to its code.
void CatalogueFixture::onlyReader(int code, const QString& place) const {
    exec(QStringLiteral("DELETE FROM Lettori"));
    exec(QStringLiteral("INSERT INTO Lettori (Codice, Indirizzo, Locazione) VALUES (?, ?, ?)"),
         {code, code, place});
}
