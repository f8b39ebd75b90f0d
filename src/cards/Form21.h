#pragma once
// The prepaid PIN window: a new PIN on a card without one, else the PIN checked against the card.
#include "platform/Forms.h"

namespace cards {

class Form21 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form21";
    Form21();

protected:
    void onLoad() override;

private:
    void ok();
};

} // namespace cards
