#pragma once
// The reader bus: one serial line at "4800,n,8,1" that the console opens, one exchange at a time
// (InviaComandoLettore), and the status check of an answer (VerificaRispostaLettore). The
// operations never touch a window: what they tell and ask the operator, and what they do to the
// console, the wait window and the banner, goes through the installation (Impianto) they are given,
// which the readers' windows give (readers::impianto()) and tests script.
#include "devices/LineaBanco.h"
#include "platform/DialogService.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <utility>

namespace common {
struct Impostazioni;
}

namespace readers {

inline const QString kImpostazioniBus = QStringLiteral("4800,n,8,1");

// Milliseconds; tests shorten them.
struct TempiBus {
    int primaRisposta = 2000; // after the write
    int estensione = 500;     // after each piece of the answer
    // How long the code command is repeated after a reset while the reader is silent.
    qint64 ripetizioneDopoReset = 500000;
};

struct SchermoLettori {
    std::function<void(bool verde)> coloraLinea; // the console's line indicator
    std::function<void(bool)> abilitaConsole;
    std::function<void()> mostraConsole;
    std::function<void(int giri)> mostraAttesa; // Form24 shown, then `giri` rounds of events
    std::function<void(const QString&)> testoAttesa;
    std::function<void()> chiudiAttesa;
    std::function<void(const QString&)> mostraBanner; // Form5 with its text
    std::function<void()> chiudiBanner;
};

// Runs a hook when one is set.
template <class Hook, class... Args> void chiama(const Hook& hook, Args&&... args) {
    if (hook)
        hook(std::forward<Args>(args)...);
}

// What an operation is given of the program around the bus: the boxes that tell and ask the
// operator, the windows it drives, the settings (the mode switches set OnLine) and the main database.
struct Impianto {
    platform::Dialogs& operatore;
    const SchermoLettori& schermo;
    common::Impostazioni& impostazioni;
    QSqlDatabase db;
};

// The bus is one line of the machine: its state is the process's.
struct StatoLettori {
    TempiBus tempi;
    // The exchange of the desk line serves the bus as well: drop what is pending, write, collect.
    devices::LineaBanco bus;
};
StatoLettori& statoLettori();
// Back to the program's start: the bus closed, the times reset.
void azzeraStatoLettori();

// Opens the bus on the port (SerialeOnLine); the system's description on failure.
std::optional<QString> apriBus(int porta);
bool busAperto();

// One exchange: the answer, whole, when it came complete with a right check; else the empty text.
// With the bus closed nothing is written.
QByteArray InviaComandoLettore(const QByteArray& payload);
QByteArray InviaComandoLettore(const QByteArray& payload, int primaRisposta, int estensione);

// What the status check makes of an answer: 0 usable, -1 refused, with its message and what it
// closes.
struct EsitoVerifica {
    int valore = 0;
    QString messaggio;
    bool chiudeBanner = false;
    bool chiudeAttesa = false;
};
EsitoVerifica esitoVerifica(const QByteArray& risposta);
// The check applied: the windows closed, the message shown (stop icon, "Messaggio").
int VerificaRispostaLettore(const Impianto& impianto, const QByteArray& risposta);

} // namespace readers
