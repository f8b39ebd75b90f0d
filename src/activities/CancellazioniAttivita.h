#pragma once
// The board's three changes of the catalogue and the planning: renaming an activity, deleting an
// activity with everything that carries its number, deleting one shift with its enrolments. Each
// runs in one transaction and changes the planning tables only once it is stored; the board asks
// the questions, shows the messages and reloads.
#include "ModAttivita.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace activities {

// The shifts of activity a in the planning shown and the sum of their enrolled counts (a member in
// two shifts counts twice).
void DatiCumulativiAttività(const Pianificazione& p, int attivita, qint16& turni, qint16& iscritti);

// A list of activity numbers without n: the first "-n-" cut down to its closing dash, then a
// leading "n-" dropped. Other numbers, 13 beside 3 among them, and the list "0" stay as they are.
QString togliAttivitàDaElenco(const QString& elenco, int attivita);
// A member's shifts without shift t: the first "-tt-" cut down to its closing dash, an emptied list
// becoming ""; nothing when t is not in it.
std::optional<QString> togliTurnoDaIscrizione(const QString& turni, int turno);

// ---- Rename

inline const QString kNomeNonSpecificato =
    QString::fromUtf8("Nome nuova attività non specificato. Nessuna modifica");
inline const QString kNomeAttivitàPresente =
    QString::fromUtf8("Gia presente attività con lo stesso nome. Nessuna nuova attività creata");

struct EsitoNomeAttività {
    bool rinominata = false;
    QString nome;      // the name stored
    QString messaggio; // the refusal
};
// The answer of the input box (nothing when cancelled) checked and stored for activity a.
EsitoNomeAttività rinominaAttività(Pianificazione& p, const QSqlDatabase& db, int attivita,
                                   const std::optional<QString>& risposta);

// ---- Activity deletion

// The number whose name is exactly the list's text; 0 when none is.
qint16 attivitàDaTesto(const Pianificazione& p, const QString& testo);
// The question asked before the deletion.
QString domandaCancellaAttività(const Pianificazione& p, const QString& testo);
// Removes activity n: its row, its shifts and enrolments of both plannings, and its number from
// every subscription type's list and every member's copy. Nothing for n = 0.
void cancellaAttività(const QSqlDatabase& db, int attivita);

// ---- Shift deletion

QString domandaEliminaTurno(const Pianificazione& p, int attivita, int turno);
// Clears shift t of activity a from its enrolments in the planning shown and sets its count to 0.
// Runs inside the caller's transaction when there is one.
void EliminaIscrizioniTurno(Pianificazione& p, const QSqlDatabase& db, bool futura, int attivita, int turno);
// The enrolments cleared and the shift's row deleted, in one transaction; then the number is free.
void eliminaTurno(Pianificazione& p, const QSqlDatabase& db, bool futura, int attivita, int turno);

} // namespace activities
