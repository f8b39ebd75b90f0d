#pragma once
#include "platform/Forms.h"

namespace members {

// The members' card.
class FrmSchedeUtenti : public platform::Form {
    Q_OBJECT
public:
    FrmSchedeUtenti();
};

} // namespace members
