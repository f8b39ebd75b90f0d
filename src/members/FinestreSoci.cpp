/*
 * Registers a factory for each members' window under the name other code loads it by; each call of
 * a factory creates a new instance.
 */
#include "FinestreSoci.h"

#include "Form11.h"
#include "Form24.h"
#include "FrmPassword.h"
#include "FrmSchedeUtenti.h"
#include "platform/Forms.h"

#include <string_view>

namespace members {

void registraFinestreSoci() {
    using platform::Forms;
    // Fails the build if the card's public name and its class name differ.
    static_assert(std::string_view(kNomeScheda) == std::string_view(FrmSchedeUtenti::kName));
    Forms::registerForm(QLatin1String(kNomeScheda), [] { return new FrmSchedeUtenti; });
    Forms::registerForm(QStringLiteral("Form24"), [] { return new Form24; });
    Forms::registerForm(QStringLiteral("Form11"), [] { return new Form11; });
    Forms::registerForm(QStringLiteral("FrmPassword"), [] { return new FrmPassword; });
}

} // namespace members
