/*
 * Builds and reads the reports database's frequentatori table, which lists who is covered by a
 * payment on each day of a chosen range. costruisciFrequentatori empties the table and refills it
 * from the main database's Pagamenti_1. The detail list gets one row per covered member per day,
 * and the totals list gets one count per day and subscription type. sorgenteFrequentatori,
 * ordineDaIntestazione and modelloFrequentatori then pick the query order and the report file that
 * match a clicked column.
 */
#include "Frequentatori.h"

#include "Riempimento.h"
#include "platform/Database.h"

namespace queries {

namespace {

// The days of the range as ISO text, both ends included; the payments are read once, those
// whose period meets the range, and each is joined with the days it covers.
QString giorniCoperti(const QString& colonne) {
    // Takes four bound values in order: range start and end for the recursive day generator, then
    // end and start again to keep only payments overlapping the range. Days are ISO text, so they
    // compare in date order. For example, a three-day range and a payment covering its last two
    // days yields two joined rows.
    return QStringLiteral(
               "WITH RECURSIVE giorni(d) AS (SELECT ? UNION ALL SELECT date(d, '+1 day') FROM giorni "
               "WHERE d < ?) "
               "SELECT %1 FROM %2.Pagamenti_1 p CROSS JOIN giorni g "
               "WHERE p.fineperiodo >= ? AND p.inizioperiodo <= ? AND p.Ricevutaannullata = 0 "
               "AND g.d BETWEEN p.inizioperiodo AND p.fineperiodo")
        .arg(colonne, QLatin1String(riempimento::kPrincipale));
}

// Both lists share the data, tipoabbonamento, tipoquota and numabbonati columns; only the detail
// list adds cognome and nome.
QString baseFrequentatori(ListaFrequentatori lista) {
    return lista == ListaFrequentatori::Dettaglio
               ? QStringLiteral(
                     "select data, tipoabbonamento, tipoquota, cognome,nome,numabbonati from Frequentatori ")
               : QStringLiteral("select data, tipoabbonamento, tipoquota, numabbonati from Frequentatori ");
}

} // namespace

int costruisciFrequentatori(const QSqlDatabase& report, const QSqlDatabase& principale,
                            ListaFrequentatori lista, const QDate& inizio, const QDate& fine) {
    // Attaches the main database to the report connection under kPrincipale, so the insert can
    // read Pagamenti_1 across both.
    const riempimento::Allegato allegato(report, principale);
    platform::Transaction unità(report);
    // The delete happens inside the transaction, so an inverted range still leaves the table empty
    // and returns 0.
    platform::exec(report, QStringLiteral("DELETE FROM frequentatori"));
    int righe = 0;
    if (inizio <= fine) {
        const QString primo = inizio.toString(Qt::ISODate);
        const QString ultimo = fine.toString(Qt::ISODate);
        // The values follow the placeholder order used in giorniCoperti.
        const QVariantList giorni{primo, ultimo, primo, ultimo};
        const QString sql =
            lista == ListaFrequentatori::Dettaglio
                ? QStringLiteral(
                      "INSERT INTO frequentatori (data, tipoabbonamento, cognome, nome, numabbonati) ") +
                      giorniCoperti(QStringLiteral("g.d, p.tipo_abbonamento, p.Cognome, p.Nome, 1"))
                : QStringLiteral("INSERT INTO frequentatori (data, tipoabbonamento, numabbonati) ") +
                      giorniCoperti(QStringLiteral("g.d, p.tipo_abbonamento, count(p.tipo_abbonamento)")) +
                      QStringLiteral(" GROUP BY g.d, p.tipo_abbonamento");
        // Returns the rows inserted. In the totals list that is one row per day and subscription
        // type with at least one payment.
        righe = platform::exec(report, sql, giorni).numRowsAffected();
    }
    unità.commit();
    return righe;
}

// The day order is the fallback. Giorno breaks out of the switch to the final return.
QString sorgenteFrequentatori(ListaFrequentatori lista, OrdineFrequentatori ordine) {
    const bool dettaglio = lista == ListaFrequentatori::Dettaglio;
    switch (ordine) {
    case OrdineFrequentatori::Abbonamento:
        return baseFrequentatori(lista) +
               (dettaglio ? QStringLiteral(" order by  tipoabbonamento,data,cognome,nome")
                          : QStringLiteral(" order by  tipoabbonamento,data"));
    case OrdineFrequentatori::Terzo:
        return baseFrequentatori(lista) +
               (dettaglio ? QStringLiteral(" order by cognome,nome,data , tipoabbonamento")
                          : QStringLiteral(" order by numabbonati,data , tipoabbonamento"));
    case OrdineFrequentatori::Giorno:
        break;
    }
    return baseFrequentatori(lista) + (dettaglio
                                           ? QStringLiteral(" order by data , tipoabbonamento,cognome,nome")
                                           : QStringLiteral(" order by data , tipoabbonamento"));
}

// Maps a clicked header column to a sort order. nullopt means that column does not re-sort the
// list.
std::optional<OrdineFrequentatori> ordineDaIntestazione(ListaFrequentatori lista, int colonna) {
    switch (colonna) {
    case 0:
        return OrdineFrequentatori::Giorno;
    case 1:
        return OrdineFrequentatori::Abbonamento;
    case 2:
        // "cognome" in the detail; "tipo quota" in the totals has no order.
        if (lista == ListaFrequentatori::Dettaglio)
            return OrdineFrequentatori::Terzo;
        return std::nullopt;
    case 3:
        // "Numero Abbonati" in the totals; "nome" in the detail has no order.
        if (lista == ListaFrequentatori::Totali)
            return OrdineFrequentatori::Terzo;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QString modelloFrequentatori(ListaFrequentatori lista, OrdineFrequentatori ordine) {
    static const char* const totali[] = {"abbonatigiornog.rpt", "abbonatigiornoa.rpt", "abbonatigiornon.rpt"};
    static const char* const dettaglio[] = {"abbonatigiornodettg.rpt", "abbonatigiornodetta.rpt",
                                            "abbonatigiornodettc.rpt"};
    // The order's numeric value indexes both arrays, so it must lie between 0 and 2 and follow the
    // arrays' order.
    const int i = static_cast<int>(ordine);
    return QLatin1String(lista == ListaFrequentatori::Dettaglio ? dettaglio[i] : totali[i]);
}

} // namespace queries
