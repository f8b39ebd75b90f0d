#include "SociInattivi.h"

#include "Riempimento.h"
#include "common/ConteggioIscritti.h"
#include "platform/Database.h"
#include "platform/FullDisk.h"

namespace queries {

namespace {

constexpr platform::Money kMinimoInattivi = platform::Money::fromUnits(1);

// The confirmed rows' visible member numbers.
const char* const kConfermati = "SELECT codice FROM sociinattivi WHERE \"confermainattività\" <> 0";

} // namespace

platform::Money minimoRecupero(const QString& testo) {
    const std::optional<platform::Money> letto = platform::Money::parse(testo);
    return letto && *letto >= kMinimoInattivi ? *letto : kMinimoInattivi;
}

bool minimoDaRipristinare(const QString& testo) {
    const std::optional<platform::Money> letto = platform::Money::parse(testo);
    return !letto || *letto < kMinimoInattivi;
}

qint64 sociDaEsaminare(const QSqlDatabase& principale) {
    return platform::scalar(principale, QStringLiteral("SELECT count(*) FROM Anagrafica")).toLongLong();
}

int estraiSociInattivi(const QSqlDatabase& principale, const CriteriInattivi& criteri) {
    // Amounts are added in cents, so a total never depends on the order of the payments.
    const QString sql =
        QString::fromUtf8(
            "INSERT INTO sociinattivi (\"fineattività\", TotalePagamenti, Cognome, nome, codice, "
            "\"confermainattività\") "
            "SELECT CASE WHEN p.Codice IS NULL THEN %1 ELSE p.fine END, coalesce(r.centesimi, 0) / 100.0, "
            "a.Cognome, a.Nome, a.CodiceVisivo, 1 "
            "FROM Anagrafica a "
            "LEFT JOIN (SELECT Codice, max(fineperiodo) AS fine, max(Contanti = 0) AS altri FROM Pagamenti_1 "
            "WHERE Ricevutaannullata = 0 GROUP BY Codice) p ON p.Codice = a.CodiceVisivo "
            "LEFT JOIN (SELECT Codice, sum(CAST(round(Importo * 100) AS INTEGER)) AS centesimi FROM "
            "Pagamenti_1 "
            "WHERE Ricevutaannullata = 0 AND substr(Data, 1, 10) > ? GROUP BY Codice) r "
            "ON r.Codice = a.CodiceVisivo "
            "WHERE p.Codice IS NULL "
            "OR (p.altri = 0 AND coalesce(r.centesimi, 0) < ? AND substr(p.fine, 1, 10) < ?) "
            "ORDER BY a.Cognome, a.Nome, a.Codice")
            .arg(riempimento::espressioneDataIso(QStringLiteral("a.DataInizioIscrizione")));
    platform::Transaction unità(principale);
    platform::exec(principale, QStringLiteral("DELETE FROM sociinattivi"));
    const int righe = platform::exec(principale, sql,
                                     {criteri.recupero.toString(Qt::ISODate), criteri.minimo.cents(),
                                      criteri.riferimento.toString(Qt::ISODate)})
                          .numRowsAffected();
    unità.commit();
    return righe;
}

std::optional<QString> ordineInattivi(int colonna) {
    switch (colonna) {
    case 0:
        return QString::fromUtf8("select rowid, * from sociinattivi order by fineattività ,cognome,nome");
    case 1:
        return QStringLiteral("select rowid, * from sociinattivi order by  totalepagamenti,cognome,nome");
    case 2:
        return listaInattivi();
    default:
        return std::nullopt;
    }
}

QString formulaDatiRicerca(const QString& riferimento, const QString& recupero, platform::Money minimo) {
    // Single quotes close the text; the boxes hold digits and slashes only.
    return QStringLiteral("DATI RICERCA= '") + QStringLiteral("Inizio periodo di osservazione ") +
           riferimento + QStringLiteral(" Inizio periodo recupero ") + recupero +
           QStringLiteral(" Importo pagamenti minimo ") + minimo.toString() + QLatin1Char('\'');
}

void cambiaConferma(const QSqlDatabase& principale, qint64 riga) {
    platform::exec(
        principale,
        QString::fromUtf8("UPDATE sociinattivi SET \"confermainattività\" = "
                          "CASE WHEN \"confermainattività\" <> 0 THEN 0 ELSE 1 END WHERE rowid = ?"),
        {riga});
}

namespace {

int rimozioneSociInattivi(const QSqlDatabase& principale) {
    const QString confermati = QString::fromUtf8(kConfermati);
    // Members, payments and passages over the years: a large write, in one unit all the same.
    platform::Transaction unità(principale, platform::Transaction::Large);
    // A member's payments and passages lie all over the years. When more than one member in fifty
    // goes, the two tables are walked in their own order, each page read and written once; reached
    // through the member index, a page would be read and written again for every member with rows on
    // it, as often as it left the write's cache meanwhile. A few members are reached through it, each
    // page about once, in the connection's own cache. When more than a quarter go, the two tables'
    // indexes are set aside and made again at the commit: kept up to date, they would be sought and
    // rewritten entry by entry for every row that goes.
    const qint64 soci = sociDaEsaminare(principale);
    const qint64 rimossi =
        platform::scalar(principale, QStringLiteral("SELECT count(*) FROM (%1)").arg(confermati))
            .toLongLong();
    const bool moltiSoci = rimossi * 50 > soci;
    const QString perTabella = moltiSoci ? QStringLiteral(" NOT INDEXED") : QString();
    if (rimossi * 4 > soci)
        unità.setIndexesAside({QStringLiteral("Pagamenti_1"), QStringLiteral("Transiti")});
    else if (!moltiSoci)
        unità.useOwnCache();
    // The badge first, while the member's row still says which it is.
    platform::exec(principale,
                   QStringLiteral("DELETE FROM catalogo_badge WHERE CAST(Num_Badge AS INTEGER) IN "
                                  "(SELECT CAST(NumeroBadge AS INTEGER) FROM Anagrafica "
                                  "WHERE CodiceVisivo IN (%1))")
                       .arg(confermati));
    platform::exec(principale,
                   QStringLiteral("DELETE FROM Anagrafica WHERE CodiceVisivo IN (%1)").arg(confermati));
    platform::exec(
        principale,
        QStringLiteral("DELETE FROM Pagamenti_1%1 WHERE Codice IN (%2)").arg(perTabella, confermati));
    platform::exec(principale,
                   QStringLiteral("DELETE FROM Transiti%1 WHERE Codice IN (%2)").arg(perTabella, confermati));
    // Their enrolment rows stay, but a shift counts only members of the register.
    common::ricontaIscrittiPianificazioni(principale);
    const int righe =
        platform::exec(principale,
                       QString::fromUtf8("DELETE FROM sociinattivi WHERE \"confermainattività\" <> 0"))
            .numRowsAffected();
    unità.commit();
    return righe;
}

} // namespace

int rimuoviSociInattivi(const QSqlDatabase& principale) {
    try {
        return rimozioneSociInattivi(principale);
    } catch (const platform::DatabaseError& e) {
        // The indexes set aside are sorted in the temporary folder: a full disk is told by its place.
        throw platform::withFullDiskNamed(e, principale.databaseName());
    }
}

} // namespace queries
