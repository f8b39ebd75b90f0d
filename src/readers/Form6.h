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
    // The registry read again, the first reader shown; a registry the register does not give is told
    // under `operazione` and the window closes. False then.
    bool rileggi(const QString& operazione);
    void chiudiConErrore(const QString& operazione, const std::exception& e);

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
    int m_contatorePrima = 1; // before an arrow was pressed, for a move that fails
    int m_righe = 0;          // the readers the last read found
    bool m_inModifica = false;
};

} // namespace readers
