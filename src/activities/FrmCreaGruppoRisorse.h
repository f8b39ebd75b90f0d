#pragma once
// "Crea Gruppo Risorse": steps through the resource groups and creates new ones, at most ten. Opened
// from the members' card, which it leaves disabled until it closes.
#include "platform/DataControl.h"
#include "platform/Forms.h"

namespace activities {

class FrmCreaGruppoRisorse : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmCreaGruppoRisorse";
    FrmCreaGruppoRisorse();

    platform::DataControl* DataGruppiRisorse() const { return m_dati; }

protected:
    void onLoad() override;
    void onActivate() override;

private:
    void mostraGruppo();
    void modoConsultazione();
    // modoConsultazione; a row the register does not give is told under `operazione` and the window
    // closes. False when it closed.
    bool consultaOChiudi(const QString& operazione);
    void CmdCreaGruppoRisorse_Click();
    void CmdNoCreaGruppoRisorse_Click();
    void CmdOKCreaGruppoRisorse_Click();

    platform::DataControl* m_dati = nullptr;
    bool m_chiudiFinestra = false;
};

} // namespace activities
