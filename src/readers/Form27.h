#pragma once
// "Scarico dati transazioni": the choice of the readers whose stored passages are fetched, all or
// one; "Ok" runs the download (ScaricaTransiti) and closes the window, "Annulla" closes it. However
// it closes, the console is enabled and shown again (FinestreLettori).
#include "platform/Forms.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace readers {

class Form27 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form27";
    Form27();

    void ok();
    void annulla();

protected:
    void onLoad() override;

private:
    QRadioButton* m_tutti;
    QRadioButton* m_singolo;
    QComboBox* m_combo;
    QLabel* m_numero;
};

} // namespace readers
