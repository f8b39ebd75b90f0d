#pragma once
// Members' enrolment into shifts and the enrolment reports' work table, without a window:
// - the shifts text of an enrolment row ("-05-12-03-": a dash, then each shift's two digits and a
//   dash, the first enrolled first);
// - "Iscrivi", "Cancella" and the deletion of a member's enrolment in one activity, with their checks
//   in order; each runs in one transaction and changes the planning tables only once it is stored;
// - the recount of every shift's enrolled members (common::ricontaIscritti: every shift first at 0,
//   so a shift whose last member left is free again);
// - EstraiIscrizioniTurni, the refill of IscrizioniTurni with one INSERT … SELECT (the shifts text
//   split by a recursive query), and what each of the four enrolment reports prints.
#include "ModAttivita.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <optional>

namespace activities {

// How shift t stands in a shifts text: "-05-".
QString voceTurno(int turno);
// The shifts text with t added at the end; an empty text becomes "-tt-".
QString aggiungiTurno(const QString& turni, int turno);

inline const QString kSocioSenzaAbbonamento = QStringLiteral("Il socio non ha abbonamento");
inline const QString kAttivitàNonCompatibile =
    QString::fromUtf8("Attività non compatibile con abbonamento socio");
inline const QString kTurnoPieno =
    QString::fromUtf8("Impossibile iscrizione . Già raggiunto numero massimo iscritti");
inline const QString kGiàIscritto = QString::fromUtf8("Già iscrito");
inline const QString kNonIscrittoTurno = QStringLiteral("Non Iscritto a questo turno");
inline const QString kNonIscrittoAttività =
    QString::fromUtf8("Non Iscritto a nessun turno di questa attività");
// The clicked shift is no longer stored (deleted meanwhile).
inline const QString kTurnoNonTrovato = QStringLiteral("Turno non trovato");

// The member's subscriptions as the card shows them: how many, and the activity list of the one
// chosen (nothing when it could not be read).
struct AbbonamentoScelto {
    qint16 NumeroAbbonamenti = 0;
    std::optional<QString> attività;
};

struct EsitoIscrizione {
    QString messaggio;  // the refusal; empty when the change is stored
    bool pieno = false; // "Iscrivi": the member took the last place
};

// "Iscrivi": member `socio` into shift t of activity a of the planning shown.
EsitoIscrizione iscriviAlTurno(Pianificazione& p, const QSqlDatabase& db, bool futura, qint32 socio,
                               int attivita, int turno, const AbbonamentoScelto& abbonamento);
// "Cancella": member `socio` out of shift t; a row left without shifts is deleted.
EsitoIscrizione cancellaDalTurno(Pianificazione& p, const QSqlDatabase& db, bool futura, qint32 socio,
                                 int attivita, int turno);
// "Cancella Iscrizioni Utente Corrente": the member's row in activity a deleted and every shift of the
// planning recounted; false (nothing changed) when the member has no row there.
bool cancellaIscrizioniSocio(const QSqlDatabase& db, bool futura, qint32 socio, int attivita);

// ---- The work table

// The statement that fills IscrizioniTurni from the main database attached to the reports
// connection as "principale", with its values.
struct Istruzione {
    QString sql;
    QVariantList valori;
};
Istruzione riempimentoIscrizioniTurni(const QSqlDatabase& report, bool futura);
// The main database's name on the reports connection while the work table is filled.
inline constexpr const char* kAliasPrincipale = "principale";

// Empties IscrizioniTurni and fills it again from the planning shown, in one transaction; a failure
// leaves it as it was.
void EstraiIscrizioniTurni(const QSqlDatabase& report, const QSqlDatabase& principale, bool futura);

// ---- The enrolment reports

enum class ReportIscrizioni { PerAttività, SoloAttivitàCorrente, PerUtente, SoloUtenteCorrente };

struct StampaIscrizioni {
    QString modello;   // the template's file name
    QString titolo;    // blanks and apostrophes as they stand
    QString selezione; // empty for the reports of everyone
};
// `nomeAttività` and `attivita`: the activity shown; `socio`: the member on the card.
StampaIscrizioni stampaIscrizioni(ReportIscrizioni r, bool futura, const QString& nomeAttività, int attivita,
                                  qint32 socio);
// The message that stops a report before it prints, or nothing: the three reports need a row in the
// work table, the member's report a row of that member.
std::optional<QString> nienteDaStampare(const QSqlDatabase& report, ReportIscrizioni r, qint32 socio);

} // namespace activities
