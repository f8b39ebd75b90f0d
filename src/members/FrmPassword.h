#pragma once
// "Richiesta Password": the modal prompt before a protected command. Its "Ok" records in
// PasswordAccettata whether the answer was right and closes it; the gate reads the flag.
#include "platform/Forms.h"

namespace members {

class FrmPassword : public platform::Form {
    Q_OBJECT
public:
    FrmPassword();

protected:
    void onLoad() override;

private:
    void Command2_Click();
};

} // namespace members
