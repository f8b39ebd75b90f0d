#pragma once
// The members' card as the other windows see it. `SchedaSoci` holds, without any widget, the
// cursors the card keeps over the member shown (the register, the member's subscriptions, the
// payments, the prepaid credit, the badges and the rest of the card's own), the member and the
// subscription in hand, and says what changed. `FinestraScheda` is the little the other windows
// need of the card's window itself. The card window creates both; the other windows reach them
// through schedaCorrente(), read the cursors, ask for the operations below and announce what they
// did, and never include the card window's header. The card listens to its own signals and
// refreshes itself.
#include "platform/DataControl.h"

#include <QObject>
#include <QString>

namespace platform {
class Form;
class ReportControl;
} // namespace platform

namespace members {

// What the other windows use of the card's window: its window (enabled, shown, hidden and
// placed as any window), the report control through which they print, and the texts they read.
class FinestraScheda {
public:
    virtual platform::Form& finestra() = 0;
    virtual platform::ReportControl& Report1() const = 0;
    // The badge box's text as shown.
    virtual QString testoNumeroBadge() const = 0;
    // The surname and name boxes as shown.
    virtual QString testoCognome() const = 0;
    virtual QString testoNome() const = 0;
    // The type chosen in the subscription panel's list, as shown.
    virtual QString nomeAbbonamentoScelto() const = 0;
    // The credit read from a card, shown in the card's prepaid frame until the register moves.
    virtual void mostraValorePrepagato(const QString& valore) = 0;

protected:
    ~FinestraScheda() = default;
};

class SchedaSoci : public QObject {
    Q_OBJECT
public:
    // The cursors are the object's children, found under the card by their names.
    SchedaSoci(FinestraScheda& finestra, QObject* parent);
    ~SchedaSoci() override;

    FinestraScheda& finestra() const { return m_finestra; }

    // The card's cursors, by the names the windows use.
    platform::DataControl& DataAnagrafica() const { return *m_dataAnagrafica; }
    platform::DataControl& AdoAbbonamentiUtenti() const { return *m_adoAbbonamentiUtenti; }
    platform::DataControl& DataAbbonamenti() const { return *m_dataAbbonamenti; }
    platform::DataControl& DataPagamenti_1() const { return *m_dataPagamenti_1; }
    platform::DataControl& DataPagamenti_1Sel() const { return *m_dataPagamenti_1Sel; }
    platform::DataControl& DataPagamenti2() const { return *m_dataPagamenti2; }
    platform::DataControl& DataReport() const { return *m_dataReport; }
    platform::DataControl& DataToReport() const { return *m_dataToReport; }
    platform::DataControl& DataBadges() const { return *m_dataBadges; }
    platform::DataControl& DataNumeroCodice() const { return *m_dataNumeroCodice; }
    platform::DataControl& DataPrepagato() const { return *m_dataPrepagato; }
    platform::DataControl& DataAnaDefault() const { return *m_dataAnaDefault; }

    // The member on the register's cursor (its Codice); 0 when it stands on none.
    qint64 socioInMano() const;
    // The member's subscription row the subscriptions' cursor stands on; 0 when none.
    qint64 abbonamentoInMano() const;
    // Moves the register's cursor to the member with this Codice, and so the card to it; false
    // (the cursor where it was) when the register has no such member.
    bool vaiAlSocio(qint64 codice);

    // The receipts' cursor on the whole payments table, standing on payment `idPagamento` (0: left
    // on its first row), where a receipt's printing leaves it. Throws DatabaseError.
    void posizionaRicevuta(qint64 idPagamento);

    // What the other windows did, announced here; each emits the signal below. A payment refreshes
    // the payments' cursors first (a cursor not bound yet is left alone), and the register's when it
    // changed the member in hand (`rileggiSocio`: an enrolment), standing on that member again.
    void notificaPagamento(bool ricaricaAbbonamenti, bool rileggiSocio = false);
    void notificaAbbonamenti();
    void notificaTipiAbbonamento();

signals:
    // The register's cursor moved (another member, or the same read again).
    void socioCambiato();
    // A payment of the member was recorded; the subscription panel is reloaded when asked. The
    // payments read again, or why the register did not give them (empty when it did).
    void pagamentoRegistrato(bool ricaricaAbbonamenti, const QString& riletturaFallita);
    // The member's subscriptions changed elsewhere.
    void abbonamentiCambiati();
    // The subscription types changed (the type catalogue closed).
    void tipiAbbonamentoCambiati();

private:
    FinestraScheda& m_finestra;
    platform::DataControl* m_dataAnagrafica = nullptr;
    platform::DataControl* m_adoAbbonamentiUtenti = nullptr;
    platform::DataControl* m_dataAbbonamenti = nullptr;
    platform::DataControl* m_dataPagamenti_1 = nullptr;
    platform::DataControl* m_dataPagamenti_1Sel = nullptr;
    platform::DataControl* m_dataPagamenti2 = nullptr;
    platform::DataControl* m_dataReport = nullptr;
    platform::DataControl* m_dataToReport = nullptr;
    platform::DataControl* m_dataBadges = nullptr;
    platform::DataControl* m_dataNumeroCodice = nullptr;
    platform::DataControl* m_dataPrepagato = nullptr;
    platform::DataControl* m_dataAnaDefault = nullptr;
};

// The card while it is loaded, else nullptr.
SchedaSoci* schedaCorrente();
// The card window's own: from its construction until its unload.
void impostaSchedaCorrente(SchedaSoci* scheda);

} // namespace members
