#pragma once
// The site-identifier dialog: the site number typed, its code written to the settings first, then
// taken by the program. The main window's buttons stay disabled while it is open.
#include "platform/Forms.h"

namespace cards {

class Form18 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form18";
    Form18();

protected:
    void onLoad() override;
    void onUnload() override;

private:
    void ok();
};

// The main window's "Numero ID" and the console's "Numero Id": the dialog, shown without waiting,
// when the chip-card option is on.
void ApriNumeroID();

} // namespace cards
