#pragma once
// The process-wide state of the members' card that other windows read: the member shown, the
// subscription selected, and the flag that keeps a move of the member control from reloading the
// card while someone walks it.
#include <QString>
#include <QtGlobal>

namespace common {

struct SocioCorrenteRecord {
    qint32 Codice = 0;
    qint32 CodiceVisivo = 0;
    QString NumeroBadge;
    qint16 NumeroAbbonamenti = 0;
};

// The member shown on the card (Codice 0: none).
extern SocioCorrenteRecord SocioCorrente;
// The CodiceAbbonamento of the member's subscription selected on the card; -1 for none.
extern qint32 AbbonamentoSelezionato;
// While set, a move of the card's member control does not reload the card.
extern bool AggiornamentoSchedaSospeso;

// Hand-over values of the activity board, renewed at every member load.
extern qint32 SocioAttività;
extern QString AbbonamentoAttività;
// 1: the board works on the future planning, 0: on the current one ("Future" / "Attuali").
extern qint16 PianificazioneFutura;

// Back to the state at program start.
void resetMemberState();

// Sets AggiornamentoSchedaSospeso for the lifetime of the guard and clears it on every way out.
class SospensioneAggiornamento {
public:
    SospensioneAggiornamento() { AggiornamentoSchedaSospeso = true; }
    ~SospensioneAggiornamento() { AggiornamentoSchedaSospeso = false; }
    SospensioneAggiornamento(const SospensioneAggiornamento&) = delete;
    SospensioneAggiornamento& operator=(const SospensioneAggiornamento&) = delete;
};

} // namespace common
