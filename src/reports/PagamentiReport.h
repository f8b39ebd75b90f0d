#pragma once
// The payment reports' rules: the period reports and the cash sheet of the period dialog (which
// rows, which dates it presets, how each kind prints) and the monthly and annual reports (the
// answers to their prompts, their headings). Both rebuild the reports database's pagamenti2 from
// the main database with one INSERT … SELECT in one transaction, so a failure leaves the rows of
// the last build.
#include "platform/NumberedError.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <span>

namespace reports {

// ---- The period dialog ---------------------------------------------------------------------------

inline constexpr int kTipoGrafico = 4;
inline constexpr int kTipoFoglioCassa = 100;

// Which rows enter a period report.
enum class RighePeriodo { Tutto, NoPrepagato, SoloPrepagato };
// The cash sheet's level of detail.
enum class DettaglioCassa { Completo, Abbonamento, Giorno };

// The subscription a recharge's row carries: nine blanks and "Prepagato".
QString abbonamentoPrepagato();

// The two dates the dialog presets for a kind ("dd/mm/yyyy"); both empty for the chart.
struct DatePeriodo {
    QString da;
    QString a;
};
DatePeriodo datePreimpostate(int tipo, const QDate& oggi);

// The date of a full date box ("dd/mm/yyyy", a day that exists); nothing otherwise.
std::optional<QDate> dataCasellaPeriodo(const QString& testo);

// The previous-season kinds print as their plain kinds: 5, 6, 7 as 1, 2, 3.
int tipoStampato(int tipo);

// How a kind prints: the window title, the template's file name and formula 0 at the run (the
// cash sheet's "Titolo = …" by the row option; empty for the other kinds).
struct StampaPeriodo {
    QString titoloFinestra;
    QString modello;
    QString formula;
    bool foglioCassa = false;
};
StampaPeriodo stampaPeriodo(int tipo, RighePeriodo righe, DettaglioCassa dettaglio);

// "Periodo  :  " + from + " - " + to, the dates as typed.
QString titoloPeriodo(const QString& da, const QString& a);

enum class EsitoPeriodo {
    Riempito,
    NessunPagamento, // payments were asked for and none is on record: the table is left alone
};
// Empties pagamenti2 and copies into it the payments of the period that are not annulled (unless
// only recharges are asked for) and the period's recharges (unless left out), every column by name,
// each row headed `titolo`. Both ends included; a period whose start is after its end gives no row.
// Throws DatabaseError; the table is then as it was.
EsitoPeriodo riempiPeriodo(const QSqlDatabase& report, const QSqlDatabase& principale, const QDate& da,
                           const QDate& a, const QString& titolo, RighePeriodo righe);

// "Errore nella produzione del report " + number + " " + description: a failure while a payment
// report is built or printed.
QString erroreProduzione(const platform::NumberedError& errore);

// ---- The monthly and annual reports --------------------------------------------------------------

struct ReportCalendario {
    const char* comando; // the card's entry
    bool mensile;
    const char* modello;
    const char* titoloFinestra;
    const char* titoloAnnoErrato; // the title of "Dato errato." for the year
    const char* annoCorto;        // the message for a year of fewer than four characters
    const char* titoloAnnoCorto;  // and its title
    const char* titoloMeseErrato; // the title of "Dato errato." for the month (monthly only)
};
std::span<const ReportCalendario> reportCalendario();

// A message to show, in the builders' manner (OK, information icon).
struct AvvisoReport {
    QString testo;
    QString titolo;
};

// The year answered: its value and the text the heading shows (the value in digits for a monthly
// report, the text as typed for an annual one), or the message, or neither (a silent stop).
struct AnnoReport {
    std::optional<int> anno;
    QString testo;
    std::optional<AvvisoReport> avviso;
};
AnnoReport leggiAnnoReport(const std::optional<QString>& risposta, const ReportCalendario& report);

// The month answered (1 to 12), or the message, or neither (a silent stop).
struct MeseReport {
    std::optional<int> mese;
    std::optional<AvvisoReport> avviso;
};
MeseReport leggiMeseReport(const std::optional<QString>& risposta, const ReportCalendario& report);

// "Gennaio" … "Dicembre".
QString nomeMese(int mese);
// "Mese selezionato :  Marzo 2005" and "Anno selezionato :  2005".
QString intestazioneMese(int mese, int anno);
QString intestazioneAnno(const QString& anno);
// The first and the last day of the month (February to its real end) or of the year, ISO.
struct LimitiIso {
    QString da;
    QString a;
};
LimitiIso limitiMese(int anno, int mese);
LimitiIso limitiAnno(const QString& anno);

// Empties pagamenti2 and copies into it the payments not annulled dated within the limits, in the
// order of the card's payments (date, surname, name): surname, name, visible number, badge,
// instalment, date and amount, the instalment type and the subscription only when not empty, and
// the heading. Throws DatabaseError; the table is then as it was. The rows copied.
int riempiCalendario(const QSqlDatabase& report, const QSqlDatabase& principale, const LimitiIso& limiti,
                     const QString& intestazione);

} // namespace reports
