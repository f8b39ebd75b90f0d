#pragma once
// The admission checks a reader's admission would ask about a member's subscription: entries left,
// the reader allowed, the subscription in course, a shift in course, one of the member's shifts in
// course. Plain functions of the subscription row (AbbonamentiClienti), the member's key and an
// instant; only the shift checks read the database. Nothing calls them yet.
#include "platform/DialogService.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlRecord>

namespace readers {

// Entries used in the period below those allowed; an empty value on either side answers false.
bool VerificaIngressiDisponibili(const QSqlRecord& abbonamento);

// Bit n-1 of the subscription's mask Tornelli (the reader's Codice n, 1 to 32; bit 31, the sign
// bit of the stored value, is reader 32). An empty mask allows no reader.
bool VerificaLettoreValido(const QSqlRecord& abbonamento, int lettore);

// Started on or before today and not more than the settings' grace (GiorniTolleranza) plus the row's
// giornitolleranza calendar days after its end. An empty or unreadable start or end is not in course; an
// empty grace counts 0.
bool VerificaAbbonamentoInCorso(const QSqlRecord& abbonamento, const QDate& oggi, int giorniTolleranza);

// The shift (activity, number) of Turni runs at the instant: its weekday (0 Monday), and the
// instant's time to the minute between its start and its end, both included. No such shift: false.
// A database failure is shown to the operator ("Errore" with number and description) and answers
// false.
bool TurnoInCorso(platform::Dialogs& operatore, const QSqlDatabase& db, int attività, int turno,
                  const QDateTime& istante);
// Kept for the admission routine to come; no rule.
bool Turnoold(int, int);

// The subscription allows any activity ("0"), or one of the member's enrolled shifts of an activity
// it lists runs now. A database failure is shown as "Errore <n> <description>in verificaturni" and
// answers what was found before it.
bool VerificaTurnoCorretto(platform::Dialogs& operatore, const QSqlDatabase& db,
                           const QSqlRecord& abbonamento, qint64 codiceSocio, const QDateTime& adesso);
// Kept for the admission routine to come; no rule.
bool VerificaNumeroIngressi();

} // namespace readers
