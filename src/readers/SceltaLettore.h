#pragma once
// The choice of the reader to unlock, shared by the console's F1 and the main window's "A"/"a".
#include "platform/DialogService.h"

#include <QString>
#include <optional>

namespace readers {

// The reader a typed answer names among `numeroLettori`: the text's leading number ("." before the
// decimals; 0 when it starts with no number), refused below 1 or above the count before it is
// rounded, halves to the even one. Nothing for Cancel.
std::optional<int> letturaLettore(const std::optional<QString>& risposta, int numeroLettori);

// No reader: nothing. One: reader 1 without asking. More: the operator is asked, with the boxes
// given (the installed ones unless told).
std::optional<int> lettoreDaSbloccare(int numeroLettori, platform::Dialogs& operatore = platform::dialogs());

} // namespace readers
