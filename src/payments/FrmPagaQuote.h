#pragma once
// "Registrazione versamento": takes a subscription fee for one period, or a daily entry, on the
// member and the subscription shown on the members' card. Opened by the card's "Pagamento quote"
// for a subscription not paid in instalments.
#include "CornicePagamento.h"

class QComboBox;

namespace payments {

class FrmPagaQuote : public CornicePagamento {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmPagaQuote";

    FrmPagaQuote();

protected:
    void onLoad() override;
    // Every activation from another window starts again from the member and the subscription.
    void onActivate() override;

private:
    // The member and the subscription on the card as the register gives them; false, the failure
    // told and the dialog on its way out, when it does not.
    bool leggi();
    QComboBox* CmbTipoQuota() const { return m_tipi; }
    QComboBox* CmbRata() const { return m_mesi; }
    void CmbTipoQuota_Click();
    void Command2_Click();
    void mostra(std::initializer_list<const char*> nomi, bool visibili);

    QComboBox* m_tipi = nullptr;
    QComboBox* m_mesi = nullptr;
    SocioPagante m_socio;
    AbbonamentoPagato m_abbonamento;
    // The choice's change has run the type's reaction; the click that follows need not run it again.
    bool m_sceltaGestita = false;
    bool m_lettoAlCaricamento = false; // the first activation shows what the load read
};

// Hangs the dialogs on the card's "Pagamento quote": the instalment dialog for a subscription paid
// in instalments, this one otherwise.
void installaComandoPagamento();

} // namespace payments
