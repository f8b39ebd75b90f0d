#include "FrmSchedeUtenti.h"

namespace members {

FrmSchedeUtenti::FrmSchedeUtenti() : platform::Form(QStringLiteral("FrmSchedeUtenti")) {
    setWindowTitle(QStringLiteral("Schede Utenti"));
}

} // namespace members
