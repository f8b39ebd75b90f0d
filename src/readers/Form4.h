#pragma once
// "Nuovo lettore": adds readers to the registry, one per "Salva", and stays open.
#include "platform/Forms.h"

class QCheckBox;
class QLineEdit;

namespace readers {

struct DatiLettore;

class Form4 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form4";
    Form4();

    void salva();

private:
    QLineEdit* m_numero;
    QLineEdit* m_indirizzo;
    QLineEdit* m_codice;
    QLineEdit* m_apertura;
    QLineEdit* m_luogo;
    QCheckBox* m_memoria;
    QCheckBox* m_input;
    QCheckBox* m_fasce;
};

} // namespace readers
