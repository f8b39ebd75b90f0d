/*
 * Keeps the journal of prepaid recharges that are committed before the card write, and settles
 * each one against the credit later read from the card. apriRicaricaSospesa stores a record in
 * ricariche_sospese under its own transaction. registraRicaricaSospesa then turns the record into
 * a prepagato row and deletes it, while cancellaRicaricaSospesa only deletes it. The two readers
 * share kColonne and leggiSospese. esitoRicaricaSospesa compares the card's credit with a record's
 * former and expected credit to choose between those two ends and to word the message.
 */
#include "RicaricheSospese.h"

#include "CodiciCarta.h"
#include "Titoli.h"
#include "platform/Database.h"
#include "platform/Dates.h"

#include <QSqlQuery>

namespace cards {

namespace {

QString euro(platform::Money importo) {
    return importo.toString() + QStringLiteral(" euro");
}

// "La ricarica di 150,00 euro del 05/03/2024 era rimasta in sospeso: "
QString inizioMessaggio(const RicaricaSospesa& r) {
    return QStringLiteral("La ricarica di ") + euro(r.riga.Importo) + QStringLiteral(" del ") +
           platform::showDate(r.riga.Data) + QStringLiteral(" era rimasta in sospeso: ");
}

// The column order is the one leggiSospese reads by index 0..10, so a change here must move those
// indexes too.
const QString kColonne = QStringLiteral(
    "Id, ByteC6, ByteC7, ByteC8, CreditoNuovo, NumeroCarta, Data, Importo, Nome, Cognome, CodiceVisivo");

std::vector<RicaricaSospesa> leggiSospese(QSqlQuery& q) {
    std::vector<RicaricaSospesa> r;
    while (q.next()) {
        RicaricaSospesa s;
        s.Id = q.value(0).toLongLong();
        for (int i = 0; i < 3; ++i)
            s.bytePrima[static_cast<std::size_t>(i)] = q.value(1 + i).toInt();
        // An amount the table can't read becomes a default Money, and the record is kept. The date
        // is parsed as the ISO text the insert writes.
        s.creditoNuovo = platform::Money::fromDatabase(q.value(4)).value_or(platform::Money());
        s.riga.NumeroCarta = q.value(5).toString();
        s.riga.Data = QDate::fromString(q.value(6).toString(), Qt::ISODate);
        s.riga.Importo = platform::Money::fromDatabase(q.value(7)).value_or(platform::Money());
        s.riga.Nome = q.value(8).toString();
        s.riga.Cognome = q.value(9).toString();
        s.riga.CodiceVisivo = q.value(10).toLongLong();
        r.push_back(std::move(s));
    }
    return r;
}

} // namespace

platform::Money RicaricaSospesa::creditoPrima() const {
    // The three stored card bytes are turned back into cents by centesimiDaByte.
    return platform::Money::fromCents(centesimiDaByte(bytePrima));
}

EsitoSospesa esitoRicaricaSospesa(const RicaricaSospesa& r, platform::Money creditoCarta) {
    // A recharge of nothing leaves the credit as it was: the card agrees with the row either way.
    if (creditoCarta == r.creditoNuovo) {
        return {true, platform::Icon::Information,
                inizioMessaggio(r) + QStringLiteral("la carta riporta il credito atteso di ") +
                    euro(r.creditoNuovo) + QStringLiteral(".\rLa ricarica è stata registrata.")};
    }
    // A card that still holds the former credit means the write did not take: the record ends
    // without a row.
    if (creditoCarta == r.creditoPrima()) {
        return {false, platform::Icon::Information,
                inizioMessaggio(r) + QStringLiteral("la carta riporta ancora il credito precedente di ") +
                    euro(creditoCarta) + QStringLiteral(".\rLa ricarica non è stata registrata.")};
    }
    // Any other credit is reported with all three amounts and a critical icon, and nothing is
    // registered.
    return {false, platform::Icon::Critical,
            inizioMessaggio(r) +
                QStringLiteral("la carta riporta un credito diverso sia da quello precedente sia da quello "
                               "atteso.\rCredito sulla carta: ") +
                euro(creditoCarta) + QStringLiteral("\rCredito precedente: ") + euro(r.creditoPrima()) +
                QStringLiteral("\rCredito atteso: ") + euro(r.creditoNuovo) +
                QStringLiteral("\rLa ricarica non è stata registrata e la carta non è stata modificata.")};
}

QString avvisoRicaricheSospese(const std::vector<RicaricaSospesa>& sospese) {
    QString testo = QStringLiteral("Ricariche del prepagato rimaste in sospeso:");
    for (const RicaricaSospesa& r : sospese) {
        // Each record gets one line, started by a carriage return, the line separator the other
        // messages use.
        testo += QStringLiteral("\r%1 %2 (codice %3), carta %4: credito precedente %5, credito atteso %6")
                     .arg(r.riga.Nome, r.riga.Cognome, QString::number(r.riga.CodiceVisivo),
                          r.riga.NumeroCarta, euro(r.creditoPrima()), euro(r.creditoNuovo));
    }
    testo += QStringLiteral("\r\rAl prossimo \"Carica prepagato\" di ciascun socio inserire la sua carta: il "
                            "programma ne leggerà il credito e registrerà la ricarica solo se la carta la "
                            "riporta.");
    return testo;
}

qint64 apriRicaricaSospesa(const QSqlDatabase& db, const RicaricaSospesa& r) {
    platform::Transaction t(db);
    const QSqlQuery q = platform::exec(
        db,
        QStringLiteral(
            "INSERT INTO ricariche_sospese (ByteC6, ByteC7, ByteC8, CreditoNuovo, NumeroCarta, Data, "
            "Importo, Nome, Cognome, CodiceVisivo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {r.bytePrima[0], r.bytePrima[1], r.bytePrima[2], r.creditoNuovo.toDatabase(), r.riga.NumeroCarta,
         r.riga.Data.toString(Qt::ISODate), r.riga.Importo.toDatabase(), r.riga.Nome, r.riga.Cognome,
         r.riga.CodiceVisivo});
    // The insert ignores r.Id, because the table assigns the key. lastInsertId reads that key
    // before the commit, and it is returned so the caller can settle this record later.
    const qint64 id = q.lastInsertId().toLongLong();
    t.commit();
    return id;
}

void registraRicaricaSospesa(const QSqlDatabase& db, const RicaricaSospesa& r) {
    platform::Transaction t(db);
    // The row insert and the record's deletion run under one transaction and commit together.
    registraRicarica(db, r.riga);
    platform::exec(db, QStringLiteral("DELETE FROM ricariche_sospese WHERE Id = ?"), {r.Id});
    t.commit();
}

void cancellaRicaricaSospesa(const QSqlDatabase& db, qint64 id) {
    // This delete opens no transaction of its own, unlike the other two writes.
    platform::exec(db, QStringLiteral("DELETE FROM ricariche_sospese WHERE Id = ?"), {id});
}

std::vector<RicaricaSospesa> ricaricheSospese(const QSqlDatabase& db) {
    QSqlQuery q = platform::exec(db, QStringLiteral("SELECT ") + kColonne +
                                         QStringLiteral(" FROM ricariche_sospese ORDER BY Id"));
    return leggiSospese(q);
}

std::vector<RicaricaSospesa> ricaricheSospeseCarta(const QSqlDatabase& db, const QString& numeroCarta) {
    QSqlQuery q =
        platform::exec(db,
                       QStringLiteral("SELECT ") + kColonne +
                           QStringLiteral(" FROM ricariche_sospese WHERE CAST(NumeroCarta AS INTEGER) "
                                          "= ? ORDER BY Id"),
                       {numeroCarta.trimmed().toLongLong()});
    return leggiSospese(q);
}

void avvisaRicaricheSospese(platform::Dialogs& operatore, const QSqlDatabase& db) {
    // A closed connection skips the notice quietly instead of failing the start.
    if (!db.isOpen())
        return;
    const std::vector<RicaricaSospesa> sospese = ricaricheSospese(db);
    // The box appears only when at least one record is left.
    if (!sospese.empty())
        platform::msgBox(operatore, avvisoRicaricheSospese(sospese), platform::Buttons::Ok,
                         platform::Icon::Information, kAttenzione);
}

} // namespace cards
