#pragma once
// The members' card's doors to the other windows: its menu bar built from the menu table, the
// command behind each entry, and the one way the card opens a window (the child-window rule).
#include <QString>
#include <functional>

class QMenuBar;

namespace platform {
class Form;
}

namespace members {

class FrmSchedeUtenti;

// Builds the card's menu bar and wires each entry to its command.
QMenuBar* creaMenuScheda(FrmSchedeUtenti& scheda);

// The command behind an entry of the card, or its button "Ricerca Parametrica", "Situazione
// soci" or "Leggi carta", by its control name, installed by the code of the window it opens (which reaches
// the card through schedaSoci()). A protected report entry runs its command only past the password gate. An
// entry without a command does nothing. The commands live in the program context, so the program's
// reset forgets them.
void impostaComandoScheda(const QString& voce, std::function<void()> comando);
// What a click on the entry or button does.
void eseguiVoceScheda(FrmSchedeUtenti& scheda, const QString& voce);

// How the card stands while a window opened from it is open.
enum class Apertura {
    Disabilita,           // disabled before the window is shown
    DisabilitaDopoMostra, // disabled right after the show (the payment view)
    Modale,               // the window is modal; the card stays enabled
    NascondeScheda,       // the card is hidden, and shown again when the window closes
};

// Opens the window by its registered name from the card. The card is enabled (or shown) again when
// the window closes by any way, and is not reloaded. Nullptr, and the card as it was, when no such
// window is registered or its load closed it again.
platform::Form* apriDaScheda(FrmSchedeUtenti& scheda, const QString& finestra,
                             Apertura apertura = Apertura::Disabilita);

// Calls `azione` once, when the window is unloaded (by its own code, by its close box or by the
// window manager) or destroyed.
void quandoSiChiude(platform::Form& finestra, std::function<void()> azione);

// Shows the operator-password prompt modal and calls `chiuso` once it has gone.
void mostraPromptPassword(std::function<void()> chiuso);

} // namespace members
