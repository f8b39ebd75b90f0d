#pragma once
// "Gestione password": sets, changes and deletes the operator password. Opened from the members'
// card, which hides itself and comes back on every way out of this window.
#include "platform/Forms.h"

namespace members {

class Form11 : public platform::Form {
    Q_OBJECT
public:
    Form11();

protected:
    void onLoad() override;

private:
    QString testo(int indice) const;
    void Command1_Click(); // "Annulla"
    void Command2_Click(); // "Ok"
    void Command3_Click(); // "Elimina password"
};

} // namespace members
