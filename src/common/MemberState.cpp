/*
 * Defines the members' card state with its starting values. resetMemberState puts each value back
 * to them: no member, no subscription selected, reloads not suspended, activity values cleared.
 */
#include "MemberState.h"

namespace common {

SocioCorrenteRecord SocioCorrente;
qint32 AbbonamentoSelezionato = -1;
bool AggiornamentoSchedaSospeso = false;
qint32 SocioAttività = 0;
QString AbbonamentoAttività;
qint16 PianificazioneFutura = 0;

void resetMemberState() {
    SocioCorrente = {};
    AbbonamentoSelezionato = -1;
    AggiornamentoSchedaSospeso = false;
    SocioAttività = 0;
    AbbonamentoAttività.clear();
    PianificazioneFutura = 0;
}

} // namespace common
