#pragma once
// "Abbonamenti": browses, adds, edits and deletes the subscription types. Opened from the members'
// card, which is disabled while it is open; however it closes, the card's type lists are rebuilt.
#include "TipiAbbonamento.h"
#include "platform/DataControl.h"
#include "platform/Forms.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace subscriptions {

class FrmAbbonamenti : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmAbbonamenti";

    FrmAbbonamenti();

    platform::DataControl& DataAbbonamenti() const { return *m_dataAbbonamenti; }
    ModoAbbonamenti modo() const { return m_modo; }

    // Rebuilds the period list; the entries box goes back to "1".
    void AggiornalistaPeriodi();
    // The instalments after the first, from the shown plan.
    void CalcolaRateDaQuotaTotale();

protected:
    void onLoad() override;
    void onUnload() override;

private:
    void costruisci();
    QLineEdit* casella(const char* name) const;
    // Sets a box's text only when it differs, so a box set to what it holds runs nothing.
    static void imposta(QLineEdit* box, const QString& testo);

    void applicaModo(ModoAbbonamenti modo, bool lasciaCheck1 = false);
    void MostraAbbonamento();
    void PulisciCampi();
    void mostraOPulisci();
    // mostraOPulisci; a row the register does not give is told under `operazione` and the window
    // closes (it would show a type the control no longer stands on). False when it closed.
    bool mostraOChiudi(const QString& operazione);
    // The catalogue read again, standing on `codice` when given; a catalogue the register does not
    // give is told under `operazione` and the window closes. False when it closed.
    bool posizionaSu(std::optional<qint64> codice, const QString& operazione);
    // Closes the window after a failure of the register already told.
    void chiudi();
    bool tipoMostrato() const { return m_dataAbbonamenti->hasCurrent(); }
    qint64 codiceCorrente() const;

    void Command1_Click();
    void CmdAggiornaAbbonamento_Click();
    void Command3_Click();
    void Salva();
    void Elimina();
    void Check1_Click(bool spuntato);
    void List1_Click(int riga);
    void ChkattivitàLibera_Click();
    void CmdRateUguali_Click();
    void CmdQuoteNormali_Click();
    void TxtGiornaliero_Change();

    // The type as the boxes give it; nothing (after a message) when a box does not read.
    std::optional<TipoAbbonamento> tipoDallaFinestra();
    void avviso(const QString& testo) const;
    // A failure shown in the "Errore" manner, naming what could not be done.
    void errore(const QString& operazione, const std::exception& e) const;

    platform::DataControl* m_dataAbbonamenti = nullptr;
    ModoAbbonamenti m_modo = ModoAbbonamenti::Consultazione;
    bool m_modificaInCorso = false;
    QString m_nomePrimaDellaModifica;
    bool m_attivitàCambiate = false;
    bool m_mostraSospeso = false;
    QList<int> m_numeriAttività;     // the activity number at each position of LstAttività
    QStringList m_nomiAttività;      // the name of each activity by its number
    int m_maxAttività = 0;           // the planning's highest activity number, set at load
    QList<Lettore> m_lettori;        // the readers in stored order, read at load
    bool m_caricato = false;         // opened whole: the register gave the catalogue
    bool m_catalogoCambiato = false; // a type saved or deleted here since the window opened
    bool m_senzaRisposta = false;    // closing because the register did not answer
};

// Installs the card's "&Abbonamenti", which opens the window with the card disabled.
void installaComandoAbbonamenti();

} // namespace subscriptions
