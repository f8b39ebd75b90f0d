/*
 * Picks the reader to unlock: with no reader nothing, with one reader 1 unasked, otherwise the
 * operator's typed answer read by letturaLettore.
 */
#include "SceltaLettore.h"

#include "common/Settings.h"

namespace readers {

std::optional<int> letturaLettore(const std::optional<QString>& risposta, int numeroLettori) {
    if (!risposta)
        return std::nullopt;
    const double valore = common::settings_text::leadingNumber(risposta->trimmed());
    // Tested before rounding: with 3 readers, 3.4 is refused though it would round to 3.
    if (valore < 1 || valore > numeroLettori)
        return std::nullopt;
    return static_cast<int>(common::settings_text::roundHalfEven(valore));
}

std::optional<int> lettoreDaSbloccare(int numeroLettori, platform::Dialogs& operatore) {
    if (numeroLettori < 1)
        return std::nullopt;
    if (numeroLettori == 1)
        return 1;
    return letturaLettore(
        platform::inputBox(operatore, QStringLiteral("Inserire il numero del lettore da sbloccare")),
        numeroLettori);
}

} // namespace readers
