/*
 * Turns the member searches and attendance lists into SQL that reads the main database and writes
 * work tables in the reports database. Each search passes a WHERE and ORDER BY clause with bound
 * values to riempiRicerca, along with a Sorgente. riempiFrequenza attaches the main database under
 * kPrincipale and opens one transaction. For each list it empties ReportIngressi and fills it
 * again; the lists without entries go through ReportsIngressiAppoggio and anagrafica_ricerca
 * first. Stored dates are compared as ISO text, so the typed day-first dates become a Periodo
 * before any statement runs.
 */
#include "CriteriSoci.h"

#include "RicercaSoci.h"
#include "Riempimento.h"
#include "platform/Database.h"
#include "platform/Dates.h"

#include <QSqlQuery>

namespace queries {

using namespace riempimento;

namespace {

// The attendance lists, keyed by the text shown in the type list, each with its report template.
// listaFrequenza matches this text exactly, including the double blank in the third entry.
const ListaFrequenza kFrequenze[] = {
    {"Utenti con ingressi nel periodo", Frequenza::ConIngressi, "ingressiperiodo.rpt"},
    {"Utenti con ingressi nel periodo x Abbonamento", Frequenza::ConIngressiAbbonamento,
     "ingressiperiodoabbonamento.rpt"},
    {"Utenti con ingressi nel periodo  x gruppo abbonamenti", Frequenza::ConIngressiGruppo,
     "ingressiperiodoxgruppoabbonamenti.rpt"},
    {"Utenti senza ingressi nel periodo", Frequenza::SenzaIngressi, "noningressiperiodo.rpt"},
    {"Utenti senza ingressi nel periodo x Abbonamento", Frequenza::SenzaIngressiAbbonamento,
     "noningressiperiodoabbonamento.rpt"},
    {"Data ultimo ingresso", Frequenza::UltimoIngresso, "ultimoingresso.rpt"},
};

// Gives "yyyy-MM-dd", the text form that the statements compare stored dates against with BETWEEN
// and <=.
QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// The members with at least one entry in the period: key, surname, name, badge and count.
QString sociConIngressi(bool soloAbilitati) {
    // The two ? are the ends of the period. %2 is the admitted-entry condition. %3 is pasted
    // straight after it, so it must be empty or begin with its own AND. Grouping by member makes
    // count(*) that member's entries in the range.
    return QStringLiteral("SELECT a.Codice AS Codice, a.Cognome AS Cognome, a.Nome AS Nome, "
                          "a.NumeroBadge AS NumeroBadge, count(*) AS NumeroIngressi "
                          "FROM %1.Anagrafica a JOIN %1.Transiti t ON t.Codice = a.CodiceVisivo "
                          "WHERE t.Data BETWEEN ? AND ? AND %2%3 GROUP BY a.Codice")
        .arg(QLatin1String(kPrincipale), condizioneIngresso(), filtroAbilitati(soloAbilitati));
}

// The table name is pasted into the statement, not bound. Every call in this file passes a
// literal.
void svuota(const QSqlDatabase& report, const char* tabella) {
    platform::exec(report, QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabella)));
}

} // namespace

// The order of the two ends is not checked. A reversed range is accepted and then matches nothing
// in BETWEEN.
std::optional<Periodo> leggiPeriodo(const QString& da, const QString& a) {
    const auto inizio = platform::readDayFirstDate(da);
    const auto fine = platform::readDayFirstDate(a);
    if (!inizio || !fine)
        return std::nullopt;
    return Periodo{*inizio, *fine};
}

// "MM-dd" strings sort the way dates do. For example, 03-10 to 12-25 passes, while 12-20 to 01-10
// is refused because it would have to wrap the year.
std::optional<Periodo> leggiPeriodoCompleanni(const QString& da, const QString& a) {
    const auto periodo = leggiPeriodo(da, a);
    if (!periodo ||
        periodo->da.toString(QStringLiteral("MM-dd")) > periodo->a.toString(QStringLiteral("MM-dd")))
        return std::nullopt;
    return periodo;
}

// substr(…, 6, 5) cuts "MM-dd" out of the ISO birth date, so "1990-03-15" gives "03-15". That is
// compared with the span's ends written in the same form.
int cercaCompleanni(const QSqlDatabase& report, const QSqlDatabase& principale, const Periodo& periodo) {
    const QString giorno =
        QStringLiteral("substr(%1, 6, 5)").arg(espressioneDataIso(QStringLiteral("a.DataNascita")));
    return riempiRicerca(
        report, principale, Sorgente::SoloSoci, false,
        QStringLiteral("WHERE %1 BETWEEN ? AND ? ORDER BY a.Codice").arg(giorno),
        {periodo.da.toString(QStringLiteral("MM-dd")), periodo.a.toString(QStringLiteral("MM-dd"))});
}

// Full ISO dates, so here the year counts, unlike the birthday search.
int cercaNascite(const QSqlDatabase& report, const QSqlDatabase& principale, const Periodo& periodo) {
    return riempiRicerca(report, principale, Sorgente::SoloSoci, false,
                         QStringLiteral("WHERE %1 BETWEEN ? AND ? ORDER BY a.Codice")
                             .arg(espressioneDataIso(QStringLiteral("a.DataNascita"))),
                         {iso(periodo.da), iso(periodo.a)});
}

// Each prefix is bound twice, once for its length and once for the comparison. A prefix "ros"
// therefore compares the first three upper-case letters of the column with "ROS".
int cercaNomeCognome(const QSqlDatabase& report, const QSqlDatabase& principale, const QString& nome,
                     const QString& cognome) {
    return riempiRicerca(
        report, principale, Sorgente::SoloSoci, false,
        QStringLiteral("WHERE a.Nome IS NOT NULL AND a.Cognome IS NOT NULL "
                       "AND substr(upper(a.Nome), 1, length(?)) = upper(?) "
                       "AND substr(upper(a.Cognome), 1, length(?)) = upper(?) ORDER BY a.Codice"),
        {nome, nome, cognome, cognome});
}

// The ORDER BY from ordineSoci is completed by s.rowid, so a member's several subscriptions follow
// their stored order.
int cercaInizioAssociazione(const QSqlDatabase& report, const QSqlDatabase& principale,
                            const Periodo& periodo, bool soloAbilitati) {
    return riempiRicerca(report, principale, Sorgente::SociConAbbonamenti, false,
                         QStringLiteral("WHERE %1 BETWEEN ? AND ?%2%3, s.rowid")
                             .arg(espressioneDataIso(QStringLiteral("a.DataInizioIscrizione")),
                                  filtroAbilitati(soloAbilitati), ordineSoci()),
                         {iso(periodo.da), iso(periodo.a)});
}

// Blank text is refused before reading. Any other text goes to readDayFirstDate untrimmed.
std::optional<QDate> leggiDataCasella(const QString& testo) {
    if (testo.trimmed().isEmpty())
        return std::nullopt;
    return platform::readDayFirstDate(testo);
}

QString dataMostrata(const QDate& data) {
    return data.toString(QStringLiteral("dd-MM-yyyy"));
}

// The pointer refers to the static table, so it stays valid for the whole program.
const ListaFrequenza* listaFrequenza(const QString& tipo) {
    for (const ListaFrequenza& l : kFrequenze)
        if (tipo == QString::fromUtf8(l.tipo))
            return &l;
    return nullptr;
}

// UltimoIngresso leaves the switch and is titled with the period's end alone. For example, an end
// of 10 May 2024 gives " Ultimo ingresso non oltre  10-05-2024".
QString titoloFrequenza(Frequenza frequenza, const Periodo& periodo) {
    const QString periodoMostrato =
        dataMostrata(periodo.da) + QStringLiteral(" - ") + dataMostrata(periodo.a);
    switch (frequenza) {
    case Frequenza::ConIngressi:
    case Frequenza::ConIngressiAbbonamento:
    case Frequenza::ConIngressiGruppo:
        return QStringLiteral(" Utenti con ingressi nel periodo ") + periodoMostrato;
    case Frequenza::SenzaIngressi:
    case Frequenza::SenzaIngressiAbbonamento:
        return QStringLiteral(" Utenti senza ingressi nel periodo ") + periodoMostrato;
    case Frequenza::UltimoIngresso:
        break;
    }
    return QStringLiteral(" Ultimo ingresso non oltre  ") + dataMostrata(periodo.a);
}

// The attachment is held in allegato for the whole call, so it outlasts the commit. A throw before
// the commit leaves unità to undo the emptied tables.
void riempiFrequenza(const QSqlDatabase& report, const QSqlDatabase& principale, Frequenza frequenza,
                     const Periodo& periodo, bool soloAbilitati) {
    const auto allegato = queries::riempimento::allegaPrincipale(report, principale);
    platform::Transaction unità(report);
    // Bound in order to the two ? of sociConIngressi's BETWEEN.
    const QVariantList date = {iso(periodo.da), iso(periodo.a)};
    switch (frequenza) {
    case Frequenza::ConIngressi:
        svuota(report, "ReportIngressi");
        // Rows go in by surname and then name, ignoring case, with the key breaking ties.
        platform::exec(
            report,
            QStringLiteral("INSERT INTO ReportIngressi (Cognome, Nome, NumeroBadge, CodiceCliente, "
                           "NumeroIngressi) SELECT Cognome, Nome, NumeroBadge, Codice, NumeroIngressi "
                           "FROM (%1) ORDER BY Cognome COLLATE NOCASE, Nome COLLATE NOCASE, Codice")
                .arg(sociConIngressi(soloAbilitati)),
            date);
        break;
    case Frequenza::ConIngressiAbbonamento:
    case Frequenza::ConIngressiGruppo:
        // Entries are not tied to a subscription: each subscription row carries the member's count.
        svuota(report, "ReportIngressi");
        // %1 is the group expression from espressioneGruppo. The inner JOIN drops any member with
        // entries but no subscription.
        platform::exec(
            report,
            QStringLiteral("INSERT INTO ReportIngressi (NomeAbbonamento, Cognome, Nome, NumeroBadge, "
                           "CodiceCliente, NumeroIngressi, gruppoabbonamento) "
                           "SELECT s.NomeAbbonamento, c.Cognome, c.Nome, c.NumeroBadge, c.Codice, "
                           "c.NumeroIngressi, %1 FROM (%2) c JOIN %3.AbbonamentiClienti s "
                           "ON s.CodiceCliente = c.Codice ORDER BY s.NomeAbbonamento COLLATE NOCASE, "
                           "c.Cognome COLLATE NOCASE, c.Nome COLLATE NOCASE, c.Codice, s.rowid")
                .arg(espressioneGruppo(), sociConIngressi(soloAbilitati), QLatin1String(kPrincipale)),
            date);
        break;
    case Frequenza::SenzaIngressi:
    case Frequenza::SenzaIngressiAbbonamento:
        // The members with entries, then every member with each subscription, then those of the second
        // without a row in the first, staff left out.
        svuota(report, "ReportsIngressiAppoggio");
        // Parks the period's members with entries, so the last step can exclude them.
        platform::exec(
            report,
            QStringLiteral("INSERT INTO ReportsIngressiAppoggio (Cognome, Nome, NumeroBadge, "
                           "CodiceCliente, NumeroIngressi) SELECT Cognome, Nome, NumeroBadge, Codice, "
                           "NumeroIngressi FROM (%1)")
                .arg(sociConIngressi(soloAbilitati)),
            date);
        // "WHERE 1" gives the enabling filter something to append its AND to; no values are bound.
        copiaInRicerca(
            report, Sorgente::SociConAbbonamenti, true,
            QStringLiteral("WHERE 1%1 ORDER BY a.Codice, s.rowid").arg(filtroAbilitati(soloAbilitati)), {});
        svuota(report, "ReportIngressi");
        // The LEFT JOIN with IS NULL keeps only the rows that have no match among the members with
        // entries. Rows are copied in anagrafica_ricerca's rowid order.
        platform::exec(report,
                       QStringLiteral("INSERT INTO ReportIngressi (NomeAbbonamento, Cognome, Nome, "
                                      "NumeroBadge, gruppoabbonamento) SELECT r.NomeAbbonamento, r.Cognome, "
                                      "r.Nome, r.NumeroBadge, r.gruppoabbonamento FROM anagrafica_ricerca r "
                                      "LEFT JOIN ReportsIngressiAppoggio p ON p.CodiceCliente = r.Codice "
                                      "WHERE p.CodiceCliente IS NULL AND NOT coalesce(r.Is_personale, 0) "
                                      "ORDER BY r.rowid"));
        break;
    case Frequenza::UltimoIngresso:
        // Keeps subscriptions whose last entry is missing or blank, or whose first ten characters
        // compare as text at or before the period's end. Only periodo.a is bound. This list fills
        // anagrafica_ricerca and leaves ReportIngressi alone.
        copiaInRicerca(
            report, Sorgente::SociConAbbonamenti, false,
            QStringLiteral("WHERE s.CodiceCliente IS NOT NULL%1 AND (s.DataUltimoIngresso IS NULL OR "
                           "trim(s.DataUltimoIngresso) = '' OR substr(s.DataUltimoIngresso, 1, 10) <= ?)%2, "
                           "s.rowid")
                .arg(filtroAbilitati(soloAbilitati), ordineSoci()),
            {iso(periodo.a)});
        break;
    }
    // Reached only when all of the chosen list's statements have succeeded.
    unità.commit();
}

} // namespace queries
