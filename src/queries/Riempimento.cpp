/*
 * Assembles the INSERT … SELECT that fills anagrafica_ricerca. The work table's and source tables'
 * columns are read from the schema, matched by name and joined into the two column lists, while
 * the caller supplies the WHERE/ORDER BY text and its bound values. riempiRicerca runs the whole
 * sequence: attach, transaction, empty, insert, commit.
 */
#include "Riempimento.h"

#include "RicercaSoci.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <algorithm>

namespace queries::riempimento {

namespace {

// The columns of the source table that the work table also has (a column one side lacks is left
// out), each as "alias.column".
struct Copia {
    // Kept parallel: entry i of destinazione receives entry i of origine.
    QStringList destinazione;
    QStringList origine;
};
// Names match ignoring case; the destination keeps the work table's spelling, and the order
// follows the source table. Work columns the source lacks are left out of the insert, so they get
// their default.
void aggiungiColonne(Copia& copia, const QStringList& lavoro, const QStringList& sorgente,
                     const QString& alias) {
    for (const QString& c : sorgente) {
        const auto it = std::find_if(lavoro.begin(), lavoro.end(), [&c](const QString& w) {
            return w.compare(c, Qt::CaseInsensitive) == 0;
        });
        if (it == lavoro.end())
            continue;
        copia.destinazione << platform::quotedName(*it);
        copia.origine << alias + QLatin1Char('.') + platform::quotedName(c);
    }
}

} // namespace

// Example: 'Fitness - Mensile' has its dash at position 9, so 'Fitness -' is kept. A name without
// a dash, or the NULL of a member with no subscriptions, falls to the ELSE and gives kGruppoVario.
QString espressioneGruppo() {
    return QStringLiteral(
               "CASE WHEN instr(s.NomeAbbonamento, '-') > 0 "
               "AND trim(substr(s.NomeAbbonamento, 1, instr(s.NomeAbbonamento, '-'))) <> '' "
               "THEN trim(substr(s.NomeAbbonamento, 1, instr(s.NomeAbbonamento, '-'))) ELSE '%1' END")
        .arg(QLatin1String(kGruppoVario));
}

QString espressioneDataIso(const QString& c) {
    // The engine moves a day past the month's end (31 February) only when it computes with the
    // date, so a date is one that reads back the same after adding no days.
    const QString giornoPrima =
        QStringLiteral("substr(%1, 7, 4) || '-' || substr(%1, 4, 2) || '-' || substr(%1, 1, 2)").arg(c);
    // The first branch accepts text whose first ten characters are already a valid YYYY-MM-DD. The
    // second takes DD/MM/YYYY, rearranged by giornoPrima and checked the same way. Anything else
    // yields NULL. The column text is pasted in several times, so it must be an expression.
    return QStringLiteral(
               "(CASE WHEN date(substr(%1, 1, 10), '+0 days') = substr(%1, 1, 10) THEN substr(%1, 1, 10) "
               "WHEN %1 GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]*' AND date(%2, '+0 days') = %2 "
               "THEN %2 END)")
        .arg(c, giornoPrima);
}

// A nota starting with the eight letters of Ingresso, or exactly one blank.
QString condizioneIngresso() {
    return QStringLiteral("(substr(t.nota, 1, 8) = 'Ingresso' OR t.nota = ' ')");
}

// Starts with AND, so the rest must already hold a WHERE.
QString filtroAbilitati(bool soloAbilitati) {
    return soloAbilitati ? QStringLiteral(" AND a.Abilitato <> 0") : QString();
}

QString ordineSoci() {
    return QStringLiteral(" ORDER BY a.Cognome COLLATE NOCASE, a.Nome COLLATE NOCASE, a.Codice");
}

namespace {

// Reads the source columns from the kPrincipale schema, so the attachment must already exist.
// gruppo uses alias s, so it needs SociConAbbonamenti.
int inserisci(const QSqlDatabase& report, Sorgente sorgente, bool gruppo, const QString& resto,
              const QVariantList& parametri) {
    const QString principale = QLatin1String(kPrincipale);
    const QStringList lavoro =
        platform::tableColumns(report, QStringLiteral("main"), QLatin1String(kTabellaRicerca));
    Copia copia;
    aggiungiColonne(copia, lavoro, platform::tableColumns(report, principale, QStringLiteral("Anagrafica")),
                    QStringLiteral("a"));
    if (sorgente == Sorgente::SociConAbbonamenti)
        aggiungiColonne(copia, lavoro,
                        platform::tableColumns(report, principale, QStringLiteral("AbbonamentiClienti")),
                        QStringLiteral("s"));
    if (gruppo) {
        copia.destinazione << QStringLiteral("gruppoabbonamento");
        copia.origine << espressioneGruppo();
    }
    const QString da = sorgente == Sorgente::SoloSoci
                           ? QStringLiteral("%1.Anagrafica a").arg(principale)
                           : QStringLiteral("%1.Anagrafica a LEFT JOIN %1.AbbonamentiClienti s "
                                            "ON a.Codice = s.CodiceCliente")
                                 .arg(principale);
    const QSqlQuery q = platform::exec(report,
                                       QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 %5")
                                           .arg(QLatin1String(kTabellaRicerca), copia.destinazione.join(u','),
                                                copia.origine.join(u','), da, resto),
                                       parametri);
    return q.numRowsAffected();
}

} // namespace

int copiaInRicerca(const QSqlDatabase& report, Sorgente sorgente, bool gruppo, const QString& resto,
                   const QVariantList& parametri) {
    // Emptying and inserting are two statements; only the caller's transaction makes them one
    // change.
    platform::exec(report, QStringLiteral("DELETE FROM %1").arg(QLatin1String(kTabellaRicerca)));
    return inserisci(report, sorgente, gruppo, resto, parametri);
}

int aggiungiInRicerca(const QSqlDatabase& report, Sorgente sorgente, const QString& resto,
                      const QVariantList& parametri) {
    return inserisci(report, sorgente, false, resto, parametri);
}

int riempiRicerca(const QSqlDatabase& report, const QSqlDatabase& principale, Sorgente sorgente, bool gruppo,
                  const QString& resto, const QVariantList& parametri) {
    // The attach comes before the transaction. Locals are destroyed in reverse, so unità ends
    // before allegato detaches. A throw skips commit.
    const auto allegato = queries::riempimento::allegaPrincipale(report, principale);
    platform::Transaction unità(report);
    const int righe = copiaInRicerca(report, sorgente, gruppo, resto, parametri);
    unità.commit();
    return righe;
}

} // namespace queries::riempimento
