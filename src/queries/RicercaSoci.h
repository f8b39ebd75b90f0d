#pragma once
// The member search's rules, without windows: the search types and what each shows, the lists that
// print at once, and the fills of the reports database's work table anagrafica_ricerca. Each fill
// empties the table and copies its rows with one INSERT … SELECT over the attached main database, in
// one transaction: a fill that fails leaves the table as it was.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <span>

namespace queries {

// The work table's name in the reports database.
inline constexpr const char* kTabellaRicerca = "anagrafica_ricerca";
// The group of a row whose subscription name gives none.
inline constexpr const char* kGruppoVario = "Abbonamenti Vari";

// The 21 search types, in the order the list shows them.
const QStringList& tipiRicerca();

// What choosing a type puts on the window.
enum class Criteri {
    Abbonamenti,    // the second list with the subscription types
    Certificati,    // the second list with the three certificate kinds
    Periodo,        // the date range
    PeriodoOggi,    // the date range, both boxes set to today
    UltimoIngresso, // the single date of the last entry
    NomeCognome,    // the name boxes
    StampaSubito,   // nothing: the list is built and printed at once
};
struct AspettoTipo {
    Criteri criteri;
    bool bloccaTipi;         // the type list is locked until the criteria are dropped
    const char* pulsanteOk;  // the "Ok" that runs the search, or nullptr
    const char* titoloLista; // the heading of the second list, or nullptr
};
// Nullptr for a text that is no search type.
const AspettoTipo* aspettoTipo(const QString& tipo);

// The certificate kinds, in the second list's order.
const QStringList& tipiCertificato();

// The lists that a choice of type prints at once.
struct ListaImmediata {
    const char* tipo;
    const char* modello; // the template's file name
    const char* titolo;  // the Titolo formula's text; nullptr: formula 0 is emptied
    bool svuotaDopo;     // formula 0 emptied after printing
    bool daArchivioSoci; // read from the main database, without filling the work table
};
std::span<const ListaImmediata> listeImmediate();
const ListaImmediata* listaImmediata(const QString& tipo);

// The search of the second list: the type chosen in the first list and the entry chosen in the
// second. Its title (the Titolo text) for the list the operator prints afterwards.
QString titoloScelta(const QString& tipo, const QString& scelta);

// The fills. `principale` is the main database's connection, `report` the reports database's; the
// main file is attached to the reports connection for the one statement. Each returns the number of
// rows written and throws DatabaseError, leaving the table as it was.

// The members holding the subscription type `scelta` ("Abbonamento", "Utenti non in regola x
// abbonamento singolo"), or those with the certificate kind `scelta` ("Certificato medico"), by
// surname and name; `soloAbilitati` keeps only the enabled members.
int cercaPerScelta(const QSqlDatabase& report, const QSqlDatabase& principale, const QString& tipo,
                   const QString& scelta, bool soloAbilitati);

// Every member with each of the member's subscriptions (one row with empty subscription columns
// for a member without any). For the compliance lists: by surname and name, the enabled members
// only when asked, with the subscription group. For the status list: in the register's order, every
// member, no group.
enum class ElencoSoci { Conformita, Situazione };
int riempiSociAbbonamenti(const QSqlDatabase& report, const QSqlDatabase& principale, ElencoSoci elenco,
                          bool soloAbilitati = false);

// Appends one member (by Codice) without subscription columns.
void aggiungiSocio(const QSqlDatabase& report, const QSqlDatabase& principale, qint64 codice);

// Empties the work table.
void svuotaRicerca(const QSqlDatabase& report);

} // namespace queries
