#pragma once
// "Modifica configurazione lettori": browses the registry with its navigator and a position
// counter, edits ("Modifica"/"Annulla", "Salva") and deletes ("Elimina") readers.
#include "CaselleLettore.h"
#include "platform/Forms.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class DataControl;
}

namespace readers {

class Form6 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form6";
    Form6();

    platform::DataControl* dataLettori() const { return m_data; }
    int contatore() const { return m_contatore; }
    QString didascalia() const;
    bool inModifica() const { return m_inModifica; }

    void modifica(); // "Modifica" / "Annulla"
    void salva();
    void elimina();

protected:
    void onLoad() override;

private:
    CaselleLettore m_caselle;
    void mostraRiga();
    void seguiTipo(const QString& tipo);
    void aggiornaDidascalia();
    void impostaModifica(bool modifica);

    platform::DataControl* m_data;
    QWidget* m_barra;
    QLabel* m_didascalia;
    QGroupBox* m_dati;
    QLabel* m_etichettaCodice;
    QComboBox* m_tipo;
    QPushButton* m_elimina;
    QPushButton* m_salva;
    QPushButton* m_modifica;
    int m_contatore = 1;
    bool m_inModifica = false;
};

} // namespace readers
