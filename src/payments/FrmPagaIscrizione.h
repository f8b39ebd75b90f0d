#pragma once
// "Registrazione versamento" for the enrolment fee: takes the membership fee of the member shown on
// the members' card and moves the member's enrolment end. Opened by the card's "&Iscrizione"; it
// never looks at the member's subscriptions.
#include "CornicePagamento.h"

class QComboBox;

namespace payments {

class FrmPagaIscrizione : public CornicePagamento {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmPagaIscrizione";

    FrmPagaIscrizione();

    // Nothing: an enrolment records no debt.
    void RegistraDebito() override {}

protected:
    void onLoad() override;
    // Every activation starts again from the member: the end recomputed, the amount back to 0.
    void onActivate() override;

private:
    // The member on the card as the register gives it; false, the failure told and the dialog on its
    // way out, when it does not.
    bool leggi();
    void CmbTipoQuota_Click();
    void Command2_Click();

    QComboBox* m_tipi = nullptr;
    SocioPagante m_socio;
    bool m_lettoAlCaricamento = false; // the first activation shows what the load read
};

// Hangs the dialog on the card's "&Iscrizione".
void installaComandoIscrizione();

} // namespace payments
