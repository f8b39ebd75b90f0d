#pragma once
// "Ricerca": the parametric member search, opened from the card's "Ricerca Parametrica". The
// operator picks a search type; the window shows its criteria, or builds and prints the list at
// once. What it finds goes into the reports database's anagrafica_ricerca.
#include "RicercaSoci.h"
#include "platform/Forms.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace queries {

class Form17 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form17";

    Form17();

    // The search type last chosen, and the title formula of the list to print.
    QString TipoRicerca() const { return m_tipoRicerca; }
    QString FormulaTitolo() const { return m_formulaTitolo; }

    // Appends the member on which the card's DataAnagrafica stands to the work table; any failure
    // is passed over.
    void EstraiRecord();

protected:
    void onLoad() override;
    // Only "Esci" and "Annulla" close the window.
    bool onQueryUnload() override { return m_uscitaConsentita; }
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Combo1_Click();
    void Combo2_Click();
    void Command1_Click();
    void Command2_Click();
    void Esci_Click();
    void Command6_Click();
    // The searches by criteria and the attendance lists.
    void Command10_Click();
    void CmdDataNascita_Click();
    void CmdNomeCognome_Click();
    void CmdInizioAssociazione_Click();
    void Command9_Click();

    void riempiTipiAbbonamento(const char* titoloLista);
    void mostraSecondaLista(const QStringList& voci, const char* titoloLista);
    void mostraPeriodo();
    void stampaListaImmediata(const ListaImmediata& lista);
    // The scan screens: the wait label, the search, then the found or the not-found screen. The
    // search gives the rows found, or throws DatabaseError.
    enum class Criterio { Date, Nomi };
    void scansione(const char* pulsante, Criterio criterio, const std::function<int()>& cerca);
    // Prints the list just filled through the card's report control, titled with the search type.
    void stampaLista(const QString& modello);
    void avvisa(const QString& testo);

    QComboBox* m_combo1 = nullptr;
    QComboBox* m_combo2 = nullptr;
    QCheckBox* m_soloAbilitati = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QLineEdit* m_data1 = nullptr;
    QLineEdit* m_data2 = nullptr;

    QString m_tipoRicerca;
    QString m_formulaTitolo;
    bool m_uscitaConsentita = false;
    // A choice just handled by the list's change reaction; a pick of the entry already shown is no
    // change, and is handled on its own.
    bool m_sceltaGestita = false;
};

// Registers Form17 and installs the card's "Ricerca Parametrica".
void registraFinestraRicerca();

} // namespace queries
