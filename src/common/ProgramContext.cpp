/*
 * Keeps the program's one context in a file-local object, handed out by programma(), and binds
 * each global name the windows use to a member of it, so a reset() of the context reaches them
 * all.
 */
#include "ProgramContext.h"

namespace common {

namespace {
ProgramContext contesto;
} // namespace

ProgramContext& programma() {
    return contesto;
}

// The names the windows use, bound once to the context's members.
Impostazioni& ImpostazioniProgramma = contesto.ImpostazioniProgramma;
SocioCorrenteRecord& SocioCorrente = contesto.SocioCorrente;
qint32& AbbonamentoSelezionato = contesto.AbbonamentoSelezionato;
bool& AggiornamentoSchedaSospeso = contesto.AggiornamentoSchedaSospeso;
qint32& SocioAttività = contesto.SocioAttività;
QString& AbbonamentoAttività = contesto.AbbonamentoAttività;
qint16& PianificazioneFutura = contesto.PianificazioneFutura;
bool& PasswordAccettata = contesto.PasswordAccettata;
platform::VersionRecord& VersioneSistema = contesto.VersioneSistema;
bool& BeepAttivo = contesto.BeepAttivo;
bool& SuonoAttivo = contesto.SuonoAttivo;

} // namespace common
