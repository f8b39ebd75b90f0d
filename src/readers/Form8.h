#pragma once
// "Programmazione": programs the reader of the current registry row. The reader is taken when
// "Programma" is pressed and the navigator stays disabled until the run ends, so every command of
// a run goes to that reader; "Esci" is ignored meanwhile.
#include "platform/Forms.h"

class QLineEdit;
class QPushButton;

namespace platform {
class DataControl;
}

namespace readers {

class Form8 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form8";
    Form8();

    platform::DataControl* dataLettori() const { return m_data; }
    bool inCorso() const { return m_inCorso; }
    void programma();
    void esci();

protected:
    void onLoad() override;
    void onActivate() override;

private:
    void mostraRiga();
    platform::DataControl* m_data;
    QLineEdit* m_numero;
    QLineEdit* m_luogo;
    QPushButton* m_programma;
    bool m_inCorso = false;
    bool m_ciSonoLettori = false; // the registry read at load holds a reader
};

} // namespace readers
