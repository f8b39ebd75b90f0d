#pragma once
// How the search's fills write the reports database's work tables: the main file attached to the
// reports connection for one fill, the columns both sides have, and the fill itself (tables emptied
// and refilled with INSERT … SELECT in one transaction). Shared by the search's rules files only.
#include "platform/Database.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace queries::riempimento {

// The name under which the main file is attached.
inline constexpr const char* kPrincipale = "principale";

// The main database attached to the reports connection under kPrincipale for the life of one fill.
// An attach cannot happen inside a transaction, so it comes first and the detach last.
inline platform::AttachedDatabase allegaPrincipale(const QSqlDatabase& report,
                                                   const QSqlDatabase& principale) {
    return {report, principale.databaseName(), QLatin1String(kPrincipale)};
}

// The subscription group of the row's subscription (alias s): the name up to and including its
// first "-", without the blanks around it; "Abbonamenti Vari" when that leaves nothing.
QString espressioneGruppo();
// The ISO date of a date column of the main database (alias included, "a.DataNascita"), stored ISO
// or day first; NULL when it holds no date.
QString espressioneDataIso(const QString& colonna);
// The condition of an admitted passage (alias t): a desk entry or a reader's passage.
QString condizioneIngresso();
// The condition that keeps the enabled members only (alias a), or nothing.
QString filtroAbilitati(bool soloAbilitati);
// Surname and name order, then the key.
QString ordineSoci();

// The sources of anagrafica_ricerca: the members alone (alias a), or the members left-joined with
// their subscriptions (alias s).
enum class Sorgente { SoloSoci, SociConAbbonamenti };

// Empties anagrafica_ricerca and copies into it the columns both sides have from the source, plus
// the group when `gruppo` is given, with the rest of the statement (WHERE … ORDER BY …) and its
// values. Runs inside the caller's transaction and attachment. The rows written.
int copiaInRicerca(const QSqlDatabase& report, Sorgente sorgente, bool gruppo, const QString& resto,
                   const QVariantList& parametri);

// The same without emptying the table first: the rows are appended.
int aggiungiInRicerca(const QSqlDatabase& report, Sorgente sorgente, const QString& resto,
                      const QVariantList& parametri);

// The same as a whole fill: attach, one transaction, copy.
int riempiRicerca(const QSqlDatabase& report, const QSqlDatabase& principale, Sorgente sorgente, bool gruppo,
                  const QString& resto, const QVariantList& parametri);

} // namespace queries::riempimento
