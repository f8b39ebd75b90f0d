#pragma once
// The wait window shown by long operations: red, with "Attendere prego" in yellow.
#include "platform/Forms.h"

namespace members {

class Form24 : public platform::Form {
    Q_OBJECT
public:
    Form24();

protected:
    void onLoad() override;
};

// Loads and shows the wait window and lets it paint (`giri` rounds of pending events).
void mostraAttesa(int giri);
// Closes the wait window when it is open.
void chiudiAttesa();

} // namespace members
