#pragma once
// "Nuovo lettore": adds readers to the registry, one per "Salva", and stays open.
#include "CaselleLettore.h"
#include "platform/Forms.h"

class QCheckBox;
class QLineEdit;

namespace readers {

class Form4 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form4";
    Form4();

    void salva();

private:
    CaselleLettore m_caselle;
};

} // namespace readers
