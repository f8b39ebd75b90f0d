#pragma once
// Everything the program holds for the whole run, in one record: the settings, the values the
// windows hand over to each other, and the reactions other parts install. The names the windows use
// (ImpostazioniProgramma, SocioCorrente, BeepAttivo, ...) refer to its members, so a reset of the
// context reaches every one of them. The program's start and the tests reset it through
// app::resetProgram(), which also empties the window registry.
#include "MemberState.h"
#include "ProcessState.h"
#include "Settings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace common {

struct ProgramContext {
    Impostazioni ImpostazioniProgramma;

    // The members' card.
    SocioCorrenteRecord SocioCorrente;
    qint32 AbbonamentoSelezionato = -1;
    bool AggiornamentoSchedaSospeso = false;
    qint32 SocioAttività = 0;
    QString AbbonamentoAttività;
    qint16 PianificazioneFutura = 0;
    // The commands behind the card's menu entries and doors, by control name, installed by the
    // windows they open (common/PorteScheda.h).
    std::map<QString, std::function<void()>> comandiScheda;
    // The kind of period report the card's last report command chose; the period dialog reads it.
    qint16 TipoReport = 0;

    // The operator password: the outcome of the last prompt, and the iteration count of new hashes
    // (0: the program's own; tests lower it).
    bool PasswordAccettata = false;
    int iterazioniHashPassword = 0;

    // The start sequence and the console.
    platform::VersionRecord VersioneSistema;
    bool BeepAttivo = true;
    bool SuonoAttivo = false;
    // The database files the operator has been told are damaged (common/DatabaseDamage.h).
    QStringList databaseDanneggiatiSegnalati;

    // Installed by the readers: the unlock of reader n and the colouring of the console's line
    // indicator. Unset, the calls do nothing.
    std::function<void(int reader)> sbloccoLettore;
    std::function<void()> statoLinea;
    // The end of the program; unset, it ends the application. Tests install their own.
    std::function<void(int exitCode)> fineProgramma;
    bool programmaTerminato = false;
    // The main window's Timer2 interval in milliseconds, as the last complete settings load computed
    // it (-1 before any), and the main window's receiver of it.
    int intervalloPolling = -1;
    std::function<void(int ms)> ricevitorePolling;

    // Back to the values at program start.
    void reset() { *this = ProgramContext{}; }
};

// The program's one context.
ProgramContext& programma();

} // namespace common
