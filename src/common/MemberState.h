#pragma once
// The process-wide state of the members' card that other windows read: the member shown, the
// subscription selected, and the flag that keeps a move of the member control from reloading the
// card while someone walks it. The values are held by the program context (ProgramContext.h).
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
extern SocioCorrenteRecord& SocioCorrente;
// The CodiceAbbonamento of the member's subscription selected on the card; -1 for none.
extern qint32& AbbonamentoSelezionato;
// While set, a move of the card's member control does not reload the card.
extern bool& AggiornamentoSchedaSospeso;

// Hand-over values of the activity board, renewed at every member load.
extern qint32& SocioAttività;
extern QString& AbbonamentoAttività;
// 1: the board works on the future planning, 0: on the current one ("Future" / "Attuali").
extern qint16& PianificazioneFutura;

// Sets AggiornamentoSchedaSospeso for the lifetime of the guard and gives it back the value it had
// on every way out, so a guard inside another leaves the reloads suspended until the outer one ends.
class SospensioneAggiornamento {
public:
    SospensioneAggiornamento() : m_prima(AggiornamentoSchedaSospeso) { AggiornamentoSchedaSospeso = true; }
    ~SospensioneAggiornamento() { AggiornamentoSchedaSospeso = m_prima; }
    SospensioneAggiornamento(const SospensioneAggiornamento&) = delete;
    SospensioneAggiornamento& operator=(const SospensioneAggiornamento&) = delete;

private:
    bool m_prima;
};

} // namespace common
