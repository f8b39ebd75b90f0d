#pragma once
// The recharge form: the member and the card's present credit, the amount to add and the date.
#include "platform/Forms.h"

namespace cards {

class Form20 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form20";
    Form20();

    // Fills the boxes from the member shown on the card and the card's credit; false when the
    // credit could not be read (told to the operator).
    bool prepara();

private:
    void ok();
    void annulla();
};

// Opens the form from the members' card, filled; it closes again when the card cannot be read.
void apriRicarica();

} // namespace cards
