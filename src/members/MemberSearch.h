#pragma once
// The quick member search of the card: a text of digits is a card number, any other text the
// beginning of a surname, compared without regard to case (accented letters included).
#include "platform/DataControl.h"

#include <QString>
#include <optional>

namespace members {

struct RicercaSocio {
    bool perBadge = false;
    QString badge;            // four digits; empty when the digits make no card number (above 9999)
    QString prefisso;         // the beginning of the surname as typed
    QString messaggioNessuno; // shown when nobody matches
};

// What the answer asks for; nothing for an empty answer.
std::optional<RicercaSocio> interpretaRicerca(const QString& risposta);

// The test a member row must pass.
platform::DataControl::Predicate criterioRicerca(const RicercaSocio& ricerca);

} // namespace members
