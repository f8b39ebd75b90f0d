#pragma once
// What the other windows use of the main window, which stays loaded (hidden) while the program
// runs: its data controls over the receipts, the transits and the register. The main window
// implements it; the others reach it through principale() and never look its controls up by name.
#include "platform/Forms.h"

namespace platform {
class DataControl;
}

namespace common {

inline constexpr const char* kFinestraPrincipale = "FrmTrelossa";

class FinestraPrincipale {
public:
    virtual platform::DataControl* dataRicevute() const = 0;
    virtual platform::DataControl* data2() const = 0;
    virtual platform::DataControl* dataAnagrafica() const = 0;
    // What the readers' console does to it: its four buttons enabled or disabled, its height
    // lowered by its button frame (once: the frame is gone after the first time), and the command of
    // its button "Numero ID".
    virtual void abilitaComandi(bool abilitati) = 0;
    virtual void togliCornicePulsanti() = 0;
    virtual void numeroId() = 0;

protected:
    ~FinestraPrincipale() = default;
};

// The main window when it is loaded, else nullptr.
inline FinestraPrincipale* principale() {
    return dynamic_cast<FinestraPrincipale*>(platform::Forms::find(QLatin1String(kFinestraPrincipale)));
}

} // namespace common
