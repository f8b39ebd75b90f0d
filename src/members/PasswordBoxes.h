#pragma once
// What the password window and the prompt share: the masked box and the messages.
#include "OperatorPassword.h"

#include <QString>

class QLineEdit;
class QWidget;

namespace members {

// A box that shows "*" for each character and takes at most eight.
QLineEdit* creaCasellaPassword(QWidget* parent, const QString& name);

// The message for an outcome that is not Fatto (nothing for Fatto and Ignorato). `azione` names what
// a failed write did not do ("cambiata", "eliminata").
void mostraEsitoPassword(EsitoPassword esito, const QString& azione = QStringLiteral("cambiata"));

} // namespace members
