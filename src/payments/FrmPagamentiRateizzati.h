#pragma once
// "Registrazione versamento rata": takes one instalment of a subscription paid in instalments, on
// the member and the subscription shown on the members' card. Opened by the card's "Pagamento
// quote" when the subscription's `quotarateizzata` is set.
#include "CornicePagamento.h"
#include "Rate.h"

#include <QSqlRecord>

class QComboBox;

namespace payments {

class FrmPagamentiRateizzati : public CornicePagamento {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmPagamentiRateizzati";

    FrmPagamentiRateizzati();

    // The instalment being paid.
    int RataCorrente() const { return m_rata; }

protected:
    // The plan checked (a faulty one closes the dialog), the instalment proposed and priced.
    void onLoad() override;
    // The member, the period and the debt state, again at every activation.
    void onActivate() override;

private:
    bool leggi();
    void CmbNumeroRata_Click();
    void CmdRegistraPagamento_Click();
    void mostraPeriodo();

    QComboBox* m_rate = nullptr;
    SocioPagante m_socio;
    AbbonamentoPagato m_abbonamento;
    QSqlRecord m_record; // the subscription's row as read, for the plan and the debt state
    PianoRate m_piano;
    StatoRata m_stato;
    int m_rata = 1;
};

} // namespace payments
