#pragma once
// The searches by criteria and the attendance lists of the member search, without windows: the
// checks of what the operator typed, the titles, and the fills of the reports database's work
// tables (anagrafica_ricerca, ReportIngressi, ReportsIngressiAppoggio). Each fill empties its
// tables and copies its rows with INSERT … SELECT over the attached main database in one
// transaction; a fill that fails leaves the tables as they were. Throws DatabaseError.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace queries {

struct Periodo {
    QDate da;
    QDate a;
};

// ---- Searches by criteria

// Both boxes are dates (day first); nothing otherwise.
std::optional<Periodo> leggiPeriodo(const QString& da, const QString& a);
// The birthday span: both boxes are dates and the month and day of the first are not after those
// of the second (a span never runs across the end of the year).
std::optional<Periodo> leggiPeriodoCompleanni(const QString& da, const QString& a);

// The members whose birthday (month and day, the years ignored) falls in the span; those born
// within the range; those whose name and surname begin with the prefixes (upper case, an empty
// prefix matching any name, a member without name or surname never taken). All members, enabled or
// not, in the register's order. A birth date that is no date never matches.
int cercaCompleanni(const QSqlDatabase& report, const QSqlDatabase& principale, const Periodo& periodo);
int cercaNascite(const QSqlDatabase& report, const QSqlDatabase& principale, const Periodo& periodo);
int cercaNomeCognome(const QSqlDatabase& report, const QSqlDatabase& principale, const QString& nome,
                     const QString& cognome);
// The members whose membership started in the period, one row per member and subscription, by
// surname and name; the enabled members only when asked.
int cercaInizioAssociazione(const QSqlDatabase& report, const QSqlDatabase& principale,
                            const Periodo& periodo, bool soloAbilitati);

// ---- Attendance

// A date box's date: empty refused, and the rules of a typed day-first date (month 1 to 12).
std::optional<QDate> leggiDataCasella(const QString& testo);
// A date as the date boxes display it: "dd-mm-yyyy".
QString dataMostrata(const QDate& data);

enum class Frequenza {
    ConIngressi,
    ConIngressiAbbonamento,
    ConIngressiGruppo,
    SenzaIngressi,
    SenzaIngressiAbbonamento,
    UltimoIngresso,
};
struct ListaFrequenza {
    const char* tipo;
    Frequenza frequenza;
    const char* modello;
};
// Nullptr for a type that is no attendance list.
const ListaFrequenza* listaFrequenza(const QString& tipo);
// The Titolo text of an attendance list over the period (the last entry uses only its end).
QString titoloFrequenza(Frequenza frequenza, const Periodo& periodo);

// Fills the list's work table. An entry is an admitted passage: a desk entry (a note beginning with
// "Ingresso") or a passage downloaded from a reader (the single blank); staff passages and refusals
// never count. Both ends of the period are included.
void riempiFrequenza(const QSqlDatabase& report, const QSqlDatabase& principale, Frequenza frequenza,
                     const Periodo& periodo, bool soloAbilitati);

} // namespace queries
