#pragma once
// The disabling of members who no longer attend: every member, staff excluded, none of whose
// subscriptions still runs at a date (each ended before it, or none at all) is disabled and loses
// the enrolments in activities of both plannings; the subscriptions stay.
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QVariant>

namespace queries {

struct SelezioneNonFrequentanti {
    int esaminati = 0;         // members examined (staff never are)
    QList<qint64> selezionati; // their keys (Anagrafica.Codice), in key order
};

// Whether a subscription's stored end date still runs at `data`: it ends on that day or later. An
// end that is empty or not a date (ISO, or day first) never runs. The second reads the stored text
// as the engine hands it over (UTF-8).
bool abbonamentoInCorso(const QVariant& dataFine, const QDate& data);
bool abbonamentoInCorso(QByteArrayView dataFine, const QDate& data);

// Reads the members with their subscriptions ordered by the member's key, so each member's rows
// are judged together; members already disabled are examined like the others.
SelezioneNonFrequentanti selezionaNonFrequentanti(const QSqlDatabase& principale, const QDate& data);

// The question before the disabling.
QString domandaDisabilitazione(int selezionati, int esaminati);

// The member disabled, the enrolments of both plannings removed and their shifts recounted (inside
// the caller's unit).
void DisabilitaUtente(const QSqlDatabase& principale, qint64 codice);
// Every member of the list, then one recount of both plannings' shifts, in one transaction; throws
// DatabaseError, changing no member.
void disabilitaSoci(const QSqlDatabase& principale, const QList<qint64>& codici);

} // namespace queries
