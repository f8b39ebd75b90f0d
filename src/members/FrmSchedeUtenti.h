#pragma once
// The members' card: one member at a time, the hub from which the other windows are opened. It
// owns the data controls that the other windows position, read and write.
#include "CardRules.h"
#include "SchedaSoci.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/ReportControl.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace members {

// A round status light; its colour is set by the card's commands and the status rules.
class Semaforo : public QWidget {
    Q_OBJECT
public:
    explicit Semaforo(const QString& name, QWidget* parent = nullptr);
    void setColore(const QColor& colore);
    QColor colore() const { return m_colore; }
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colore = Qt::red;
};

class FrmSchedeUtenti : public platform::Form, public FinestraScheda {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmSchedeUtenti";

    FrmSchedeUtenti();
    ~FrmSchedeUtenti() override;

    // The card's cursors and its state, as the other windows see them.
    SchedaSoci& dati() const { return *m_dati; }

    // What the other windows use of the window itself.
    platform::Form& finestra() override { return *this; }
    platform::ReportControl& Report1() const override { return *m_report1; }
    QString testoNumeroBadge() const override {
        return platform::controlText(control(QStringLiteral("TxtNumeroBadge")));
    }
    QString testoCognome() const override;
    QString testoNome() const override;
    QString nomeAbbonamentoScelto() const override;
    void mostraValorePrepagato(const QString& valore) override;

    // The public operations other windows and the subscription panel call.
    void ApriDB();
    void DisabilitaMenù();
    void AbilitaMenù();
    void Set_Semafori();
    void DisabilitaComandiAbbonamento();
    void AbilitaComandiAnagrafica();
    void DisabilitaComandiAnagrafica();
    void AbilitaComandiAbbonamento();
    void Lock_FramesCosti();
    void Unlock_FramesCosti();
    void Lock_FrameAbbonamenti();
    void Unlock_FrameAbbonamenti();
    void FrameAnagrafica_Locked();
    // Rebuilds the type lists CmbNomeAbbonamento and CmbNumeroAbbonamento from the types, in name
    // order and aligned entry by entry (the type catalogue calls it when it closes).
    void AggiornaListeAbbonamenti();
    // True when a member has this surname, name and birth date (compared without regard to case).
    bool controlla_socio(const QString& cognome, const QString& nome, const QString& dataNascita);

    // The badge catalogue as the card's commands use it.
    // The number proposed for a new member; 0 (no card) when every number is taken. Throws
    // DatabaseError when the catalogue cannot be read.
    int TrovaPrimoBadgeLibero();
    bool VerificaBadgeAssegnato();
    void LiberaNumeroBadge(int numero);

    // The subscription panel. The reload is what "Situazione Abbonamenti" does; the payment
    // dialogs call it after recording a payment.
    void CmdMostraAbbonamenti_Click();
    void MostraAbbonamentoSelezionato();
    void CaricaQuoteAbbonamento();
    // Checks and stores the panel and the fee frames into the shown subscription; true when stored.
    bool SalvaDatiAbbonamento();
    bool pannelloAperto() const { return m_pannelloAperto; }
    bool pannelloInModifica() const { return m_abbonamentoInModifica; }

    // The screen mode the card is in; aspettoModo() says what it shows and enables.
    ModoScheda modo() const { return m_modo; }

protected:
    void onLoad() override;
    void onActivate() override;
    void onUnload() override;
    // The close box and Alt+F4 leave as "Esci" does, so the line mode is written on the way out.
    void closeEvent(QCloseEvent* e) override;

private:
    void costruisciSchedaSocio(QVBoxLayout* colonna);
    void costruisciComandi(QGroupBox* frame);
    void costruisciPannelloAbbonamenti(QVBoxLayout* sotto, QVBoxLayout* destra);
    void costruisciMenu();
    void collegaPannelloAbbonamenti();

    // The subscription panel's commands.
    void TabAbbonamenti_Click();
    void CmdScegliAbbonamento_Click();
    void CmdConfermaSceltaAbbonamento_Click();
    void CmbNomeAbbonamento_Change();
    void CmdModificaDatiAbbonamento_Click();
    void CmdAnnullaModificaDatiAbbonamento_Click();
    void CmdCancellaIscrizioneAbbonamento_Click();
    void ChkAbbonaMentoSospeso_Click(bool spuntato);
    void CmdRegitraIngresso_Click();
    void CmdTornaASchedeUtenti_Click();
    void ChkVisualizzaquote_Click();
    void CmdAggiornaQuote_Click();
    void aggiornaRateSuccessive();
    void chiudiModificaAbbonamento();
    // The panel closed (a pending edit dropped), the card's commands back.
    void chiudiPannello();
    // A read of the member's subscriptions the register did not answer: the panel goes, the card keeps
    // its member, commands and lights, and the failure is told once the operation is over.
    void pannelloNonLetto(const platform::DatabaseError& e);
    // The shown subscription's row as the control reads it; nothing (the panel gone, and why told)
    // when the register does not give it, or when the panel shows none.
    std::optional<QSqlRecord> rigaMostrata();
    // The shown subscription's key, or 0 when the panel shows none.
    qint64 rigaAbbonamento() const;

    // The member record on the card. The load is false, the card cleared and the failure told once
    // the operation is over, when the register does not give the member the control stands on.
    bool CaricaSchedaSocio();
    void PulisciScheda();
    void PreparaNuovaScheda(qint32 codiceVisivo, int numeroBadge, const QSqlRecord& predefiniti);
    bool ControllaDatiAnagrafici();
    // The member's bound boxes and tick boxes in stored form, as the save writes them.
    QVariantMap campiDaSalvare() const;
    void caricaFoto(const QString& codiceVisivo);
    void riposizionato();
    void bloccaSpunte(bool bloccate);
    void bloccaAnagrafica(bool bloccata);
    void applicaRegoleAttivazione();
    // Shows, enables and captions what the mode asks for; the one place the mode changes.
    void applicaModo(ModoScheda modo);
    // Back to browsing: the member shown, or a cleared card when the register is empty.
    void consulta();
    // The register read again from its first member, then browsed (consulta). A register that cannot
    // be read leaves the card as it was; the operator is told when it is damaged or busy (a register
    // the start refused has no open connection, and the start has said why).
    enum class LetturaRegistro { Letto, Occupato, NonLetto };
    LetturaRegistro leggiRegistro();
    void avvisaBadgeAssegnato();
    // A failed operation in the "Errore" manner: the operation in words, then the reason. A reason
    // told stands for the operation's rereads that fail for it, before or after.
    void riportaErrore(const QString& operazione, const QString& motivo);
    void dimenticaMotivoDetto();
    // Reads the control again, as an operation does of its own accord once its work is done. A table
    // not there leaves it empty; any other failure is told once the operation is over.
    void rinfrescaSenzaErrori(platform::DataControl& controllo);
    // A read of the operation's own accord that failed: the first one is told once the operation is
    // over, with `operazione` (by default the card's reread); a read the operator asked for is told
    // where it fails.
    void riletturaFallita(const QString& motivo, const QString& operazione = QString());
    void diciRiletturaFallita();

    // Command handlers.
    void CmdIscrizione_Click();
    void nuovoIscritto();
    void annullaIscrizione();
    void annullaModifica();
    void CmdSalvaNuovo_Click();
    void CmdModificaDati_Click();
    void iniziaModifica();
    void salvaDati();
    void Command3_Click();
    void CmdRicercaIscritto_Click();
    void CmdEsci_Click();

    // A control of the card by name and kind, looked up once: the card's controls live as long as it.
    template <class T> T* cerca(const QString& name) const {
        QPointer<QObject>& trovato =
            m_perNome[name + QLatin1Char('/') + QLatin1String(T::staticMetaObject.className())];
        if (!trovato)
            trovato = findChild<T*>(name);
        return static_cast<T*>(trovato.data());
    }
    QPushButton* pulsante(const QString& name) const;
    QLineEdit* casella(const QString& name) const;
    QCheckBox* spunta(const QString& name) const;
    Semaforo* luce(const QString& name) const;

    SchedaSoci* m_dati = nullptr;
    platform::ReportControl* m_report1 = nullptr;

    mutable QHash<QString, QPointer<QObject>> m_perNome;
    QMenuBar* m_menu = nullptr;
    QGroupBox* m_frameAnagrafica = nullptr;
    std::optional<platform::BoundFields> m_caselleSocio; // the member's boxes, matched to the columns once
    QGroupBox* m_frameComandi = nullptr;
    QLabel* m_foto = nullptr;

    // The visible number the new member will take, and the badge shown when an edit began.
    qint32 ProssimoCodiceVisivo = 0;
    int BadgePrecedente = 0;
    // The key of the member being edited.
    qint64 m_codiceInModifica = 0;
    ModoScheda m_modo = ModoScheda::Consultazione;

    // The subscription panel's state.
    bool m_pannelloAperto = false;
    bool m_inScelta = false;
    bool m_abbonamentoInModifica = false;
    bool m_ricaricaInCorso = false;
    // The first failed read of the operation, to be told: the operation in words and the reason.
    std::optional<std::pair<QString, QString>> m_riletturaFallita;
    QString m_motivoDetto; // the reason told in the operation under way
    // What the card shows that the register did not give: the member (the card cleared), or the
    // member's subscriptions (their count not known); the lights say so.
    bool m_socioIgnoto = false;
    bool m_abbonamentiIgnoti = false;
    bool m_sceltaValida = false;
    // The suspension start of the subscription shown on the panel (stored on its row).
    QDateTime InizioSospensione;
    int m_cursoreRicordato = 0;
    // When the reload last opened the choice with its confirm enabled: a confirm within the
    // double-click interval is the second click of a double click on the button that lay there.
    QDateTime m_sceltaApertaAlle;
};

} // namespace members
