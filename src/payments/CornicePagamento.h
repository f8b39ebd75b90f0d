#pragma once
// The frame of the three payment dialogs: the fee and daily-entry dialog FrmPagaQuote, the
// enrolment-fee dialog FrmPagaIscrizione and the instalment dialog FrmPagamentiRateizzati.
//
// How a dialog builds on it:
//   - derive from CornicePagamento, giving the constructor the dialog's AspettoCornice
//     (aspettoPagaQuote(), aspettoPagaIscrizione(), aspettoPagamentiRateizzati()): caption, names
//     of the save button, of the period boxes and of the member boxes, how the alignment keeps the
//     period, whether the debt and the paid and residual boxes are there;
//   - put its own controls into frame2() ("Quote") and connect its save button (pulsanteSalva());
//   - on activation: mostraSocio() and mostraAbbonamento() fill the member boxes and keep the
//     member's and the subscription's keys; impostaInizio()/impostaFine() set the period (the
//     alignment captions follow); impostaQuotaDovuta() sets TxtImporto, QuotaDovuta and proposes
//     the same amount as paid, or leaves the paid amount to be typed; entraInModoDebito()/esceDaModoDebito()
//     switch the debt notice and "Annulla Debito"; QuotaDovuta, FineNormale and IngressiNormali are the
//     working values;
//   - at "Salva": leggiCaselle() runs the frame's checks (dates, amounts) and shows the first
//     failure ("Attenzione"); the dialog asks its own questions, then concludi(tipo, scrivi) asks the
//     receipt's questions, runs `scrivi` and the receipt number in one transaction, reports a
//     failure in the "Errore" manner (the dialog stays open as typed), and after the commit prints
//     the receipt, refreshes the card's payments (and its member after an enrolment), enables the
//     card, reloads its subscription tabs (not after an enrolment) and closes;
//   - Esci() leaves without saving; Esc and the window's close request take the same path.
// The subscription's debt is recorded by RegistraDebito() (the enrolment dialog's does nothing).
#include "ConsegnaRicevuta.h"
#include "RegistrazioneVersamento.h"
#include "platform/Forms.h"
#include "platform/Money.h"

#include <QDate>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace payments {

struct AspettoCornice {
    const char* titolo;
    const char* salva;              // the save button's name
    const char* inizio;             // period start box
    const char* fine;               // period end box
    const char* membri[4];          // surname, name, visible number, badge
    bool allineaPerMesi = false;    // instalments: the alignment keeps whole months
    bool conDebito = true;          // RegistraDebito and "Annulla Debito" clear the debt
    bool conVersato = true;         // the paid and residual boxes with their labels
    bool conNomeAbbonamento = true; // TxtNomeAbbonamento with Label17
    bool conTipoPagamento = true;   // LblTipoPagamento
    // After a payment the card's subscription tabs show the new end. An enrolment moves no
    // subscription, and reloading a member without any would open the choice with its confirm
    // enabled right under the operator's next click.
    bool ricaricaAbbonamenti = true;
    // An enrolment moves the member's enrolment end: the card reads its member again.
    bool rileggiSocio = false;
};
const AspettoCornice& aspettoPagaQuote();
const AspettoCornice& aspettoPagaIscrizione();
const AspettoCornice& aspettoPagamentiRateizzati();

// The payment means: OptTipopagamento(0..4), each with the Boolean column it sets (its Tag).
struct MezzoPagamento {
    const char* didascalia;
    const char* colonna;
};
inline constexpr MezzoPagamento kMezziPagamento[] = {{"Assegno", "Assegno"},
                                                     {"Bancomat", "Bancomat"},
                                                     {"Carta di credito", "Cartacredito"},
                                                     {"Contante", "Contanti"},
                                                     {"Finanziaria", "Finanziaria"}};

class CornicePagamento : public platform::Form {
    Q_OBJECT
public:
    CornicePagamento(const QString& name, const AspettoCornice& aspetto);
    ~CornicePagamento() override;

    // The captions of the two alignment buttons from the start box.
    void ImpostaBottoniAllineamentoDate();
    // Records or clears the subscription's debt from TxtQuotaResidua, asking first whether a
    // cleared debt restores the normal end. Outside a save; the save writes the debt itself.
    virtual void RegistraDebito();
    // "Esci": the card enabled, the dialog unloaded.
    void Esci();

    // The working values.
    platform::Money QuotaDovuta;
    std::optional<QDate> FineNormale;
    int IngressiNormali = 0;

    // The receipt preparation this dialog hands its payments to (tests give their own).
    void impostaConsegnaRicevuta(std::unique_ptr<ConsegnaRicevuta> ricevuta);

    // The member's and the subscription's keys taken at activation (0 when none).
    qint64 codiceSocio() const { return m_codiceSocio; }
    qint64 rigaAbbonamento() const { return m_rigaAbbonamento; }

protected:
    // The keys of the member and the subscription current on the card, or those taken at
    // activation when the card shows none.
    qint64 socioDallaScheda() const;
    qint64 abbonamentoDallaScheda() const;
    // A Yes/No question; true for Yes.
    static bool sì(const QString& domanda);
    // The main database, where every payment is written.
    static QSqlDatabase principale();
    // Whether the dialog is on its way out ("Esci", or a failed reading at its opening): it reads
    // nothing more, though the window system may activate it once more before it goes.
    bool inUscita() const { return m_inUscita; }
    // Runs `lettura`, the reading of what the dialog shows; a failure is told under `operazione` and
    // the dialog leaves (Esci). False then.
    bool leggiOEsci(const QString& operazione, const std::function<void()>& lettura);
    QGroupBox* frame2() const { return m_frame2; }
    QPushButton* pulsanteSalva() const { return m_salva; }
    QLineEdit* casella(const QString& name) const;
    QLineEdit* casellaInizio() const;
    QLineEdit* casellaFine() const;

    // Activation: the member's boxes and the subscription's name, and their keys.
    void mostraSocio(const SocioPagante& socio);
    void mostraAbbonamento(const AbbonamentoPagato& abbonamento);
    void impostaInizio(const QDate& data);
    void impostaFine(const QDate& data);
    // TxtImporto (pattern "#,#.00", or `testo` as given), QuotaDovuta, and the paid amount proposed
    // equal to it, or left empty for the operator to type (the residual is then the whole amount).
    enum class Versato { Proposto, DaDigitare };
    void impostaQuotaDovuta(platform::Money importo, const QString& testo = {},
                            Versato versato = Versato::Proposto);
    void entraInModoDebito();
    void esceDaModoDebito();

    // The frame's checks at "Salva"; the first failure is shown and nothing comes back.
    std::optional<ValoriVersamento> leggiCaselle(const QString& fine);
    // The selected means' column, and the details as typed.
    QString mezzoScelto() const;
    // The Pagamenti_1 columns the enrolment and instalment dialogs write alike: the member as the
    // member boxes show it and as read, the date, the amounts, the period, the means and details.
    QVariantMap rigaVersamento(const SocioPagante& socio, const ValoriVersamento& valori) const;

    // Records the payment: the receipt's questions, then `scrivi` (returning the new row's key) and
    // the receipt's number in one transaction, then printing, the card's refresh and the close.
    // False, with the failure shown and the dialog open, when the writes failed.
    bool concludi(const QString& tipo, const std::function<qint64(const QSqlDatabase&)>& scrivi);

    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void costruisci();
    void allinea(bool avanti);
    void TxtImporto_Tasto(int& tasto);
    void TxtQuotaVersata_Change();
    void OptTipopagamento_Click(int indice);
    void CmdResetDebito_Click();
    bool registraDebitoRiuscito();
    void controllaDataVersamento();

    const AspettoCornice& m_aspetto;
    QGroupBox* m_frame2 = nullptr;
    QPushButton* m_salva = nullptr;
    std::unique_ptr<ConsegnaRicevuta> m_ricevuta;
    qint64 m_codiceSocio = 0;
    qint64 m_rigaAbbonamento = 0;
    bool m_inUscita = false;
};

} // namespace payments
