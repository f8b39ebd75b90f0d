#pragma once
// The members' card's doors to the other windows: the command each window installs behind an entry
// of the card, and the one way a window is opened from the card (the child-window rule). They take
// the card as any window, so a window opened from the card needs nothing of the card's own code.
#include <QString>
#include <functional>

namespace platform {
class Form;
}

namespace common {

// The command behind an entry of the card, or its button "Ricerca Parametrica", "Situazione
// soci" or "Leggi carta", by its control name, installed by the code of the window it opens (which
// reaches the card through members::schedaCorrente()). A protected report entry runs its command
// only past the password gate. The commands live in the program context, so the program's reset
// forgets them.
void impostaComandoScheda(const QString& voce, std::function<void()> comando);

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
platform::Form* apriDaScheda(platform::Form& scheda, const QString& finestra,
                             Apertura apertura = Apertura::Disabilita);

// Calls `azione` once, when the window is unloaded (by its own code, by its close box or by the
// window manager) or destroyed.
void quandoSiChiude(platform::Form& finestra, std::function<void()> azione);

} // namespace common
