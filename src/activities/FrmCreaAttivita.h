#pragma once
// "Crea Attività": steps through the activities and creates new ones, at most twenty, each with its
// colour and resource group. Opened from the members' card, which it leaves disabled until it closes.
#include "platform/DataControl.h"
#include "platform/Forms.h"

#include <vector>

namespace activities {

class FrmCreaAttivita : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmCreaAttività";
    FrmCreaAttivita();

    platform::DataControl* DataAttivita() const { return m_dati; }
    // The colour number of the entry at the top of the colour list.
    int coloreScelto() const;

protected:
    void onLoad() override;
    void onActivate() override;

private:
    void mostraAttivita();
    void mostraColore(int numero);
    void modoConsultazione();
    // modoConsultazione; a row the register does not give is told under `operazione` and the window
    // closes. False when it closed.
    bool consultaOChiudi(const QString& operazione);
    void nascondiPulsanti();
    void CmdCreaAttivita_Click();
    void CmdNoCreaAttivita_Click();
    void CmdOKCreaAttivita_Click();

    platform::DataControl* m_dati = nullptr;
    platform::DataControl* m_gruppi = nullptr;
    std::vector<qint16> m_numeriGruppiElenco;
    bool m_chiudiFinestra = false;
    bool m_soloConsultazione = false;
};

} // namespace activities
