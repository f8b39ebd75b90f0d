#include "FrmTrelossa.h"
#include "Startup.h"
#include "members/FrmSchedeUtenti.h"

namespace app {

void registerForms() {
    using platform::Forms;
    Forms::registerForm(QString::fromLatin1(FrmTrelossa::kName), [] { return new FrmTrelossa; });
    members::registerForms();
}

} // namespace app
