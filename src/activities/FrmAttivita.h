#pragma once
// The weekly board FrmAttività: the week's shifts of one activity (two lanes per day) or of one
// resource group (its columns per day), opened from the members' card for one member and one planning.
//
// Menu commands. Every item of the board's menus (menu bar and the two pop-ups of the grid) runs, when
// chosen, the command installed for its control name with impostaComandoTabellone(name, command); the
// board's own items (the two views, the lists of enrolled members, "CreaTurno", "Crea Turno",
// "ModificaTurno") are handled here and run no installed command. An item without a command does
// nothing. A command reaches the board through tabellone() and the selection of the last click through
// pianificazione().consegne. The commands live in the planning record, so the program's reset forgets
// them. "Crea Turno" and "ModificaTurno" open the windows registered as "FrmAddTurni" and
// "FrmModTurni", with the board disabled until they close (the menu bar's "CreaTurno" leaves it enabled).
#include "DisegnoTabellone.h"
#include "RegoleTabellone.h"
#include "platform/DataControl.h"
#include "platform/Forms.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTableWidget;
class QTextEdit;

namespace activities {

class GrigliaTabella;

class FrmAttivita : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "FrmAttività";
    FrmAttivita();
    ~FrmAttivita() override;

    // The load (every table and list read again) and the reread of the tables alone.
    void inizializza();
    void CaricaDaDB();

    // The drawing.
    void ImpostaTabelloneTurni();
    void ImpostaTabelloneRisorse();
    void PulisciTabelloneTurni();
    void PulisciTabelloneRisorse();
    void Presentaturno(int attivita, int turno);
    void CompletaPresentaTurno(int attivita, int turno);
    void Marcaturno(int attivita, int turno, bool f, int w, qint32 k);
    void PresentaStatoRisorse();
    void ResizeTabellone();
    void PosizionaRTBDAti();
    // The activity shown, drawn afresh (the hidden button "PresentaTurni").
    void CmdPresentaTurni_Click();

    // The views.
    void PassaAPresentaStatoAttività();
    void PassaAPresentaStatoRisorse();
    qint16 NumeroRisorseGruppoAttività(qint16 gruppo) const;

    // A mouse press on cell (r, c) and the click that follows, as the grid's own mouse handling does.
    void premiCella(int riga, int colonna, Qt::MouseButton tasto, const QPoint& globale);

    QTableWidget* FlGrTabellone() const { return m_griglia; }
    QTextEdit* RTBDati() const { return m_dati; }
    // The details box's text as written, tabs and CR LF included.
    QString testoRTBDati() const { return m_testoDati; }
    QComboBox* CmbAttività() const { return m_cmbAttivita; }
    QComboBox* CmbGruppoRisorse() const { return m_cmbGruppi; }
    QMenu* mnuPopUPmenu1() const { return m_popup1; }
    QMenu* mnupopupmenù2() const { return m_popup2; }
    QAction* voceMenu(const QString& nome) const;
    // The fixed cells' colour (row 0 and column 0), as stored.
    qint32 coloreCelleFisse() const { return m_coloreFisse; }

    platform::DataControl& DataRisorse() const { return *m_datiTabellone.DataRisorse; }
    platform::DataControl& DataTurni() const { return *m_datiTabellone.DataTurni; }
    platform::DataControl& DataIscrizioniAttività() const { return *m_datiTabellone.DataIscrizioniAttività; }
    platform::DataControl& DataAggiornaIscrizioniAttività() const {
        return *m_datiTabellone.DataAggiornaIscrizioniAttività;
    }
    platform::DataControl& DataAttività() const { return *m_datiTabellone.DataAttività; }
    platform::DataControl& DataIscrizioniTurni() const { return *m_datiTabellone.DataIscrizioniTurni; }
    // The future planning's commands: a control on the program's connection to the main database.
    platform::DataControl& AdoPianificazioneFutura() const { return *m_ado; }

    qint16 AttivitàCorrente() const { return m_attivitaCorrente; }
    qint16 TurnoCorrente() const { return m_turnoCorrente; }
    qint16 GruppoCorrente() const { return m_gruppoCorrente; }
    qint16 ColonneGiorno() const { return m_colonneGiorno; }
    bool ModoRisorse() const { return m_modoRisorse; }
    const std::vector<qint16>& NumeriAttivitàElenco() const { return m_numeriElenco; }

    // What a failure of an operation of the board does, once told under the operation's words: the
    // board closes, since what it shows may be half drawn from a register that did not answer, unless
    // the operation reads before it changes anything (LasciaComEra).
    enum class SeFallisce { Chiude, LasciaComEra };
    // Runs an operation the operator asked for (a click, a choice, a command, a redraw after a shift
    // window's save). Inside another one a failure goes on to it, so one failure is told once.
    void esegui(const QString& operazione, const std::function<void()>& azione,
                SeFallisce seFallisce = SeFallisce::Chiude);
    // Chooses the list's entry, its click run from the list's signal: a failure of the click inside
    // an operation goes on to it from here, once the signal is over, never through the list's own
    // code.
    void scegli(QComboBox* elenco, int indice);

protected:
    void onLoad() override;
    void carica();
    void onActivate() override;
    void onUnload() override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void creaMenu(QMenuBar* barra);
    void eseguiVoce(const QString& voce);
    // The shifts of the activity drawn with the member's enrolments already read.
    void presentaTurni(const IscrizioniSocio& iscrizioni);
    // The resource board of the group drawn from the shifts and enrolments already read (none: no
    // shift at all).
    struct StatoRisorseLetto {
        std::vector<RigaTurno> righe;
        IscrizioniSocio iscrizioni;
    };
    std::optional<StatoRisorseLetto> leggiStatoRisorse() const;
    void presentaStatoRisorse(const StatoRisorseLetto& letto);
    // A list's entry put back to the one shown, without its click.
    static void rimettiScelta(QComboBox* elenco, int indice);
    void CmbAttività_Click();
    void CmbGruppoRisorse_Click();
    void FlGrTabellone_Click(const QPoint& globale);
    void mostraDati(const QString& testo);
    void elencoIscritti(bool soloTurno);
    void creaTurnoDaCella(bool dalTurno);
    void apriFinestraTurno(const QString& nome, bool disabilitaTabellone);
    void coloraCelleFisse();
    void mostraVoce(const char* nome, bool visibile);
    bool futura() const;

    QFrame* m_cornice = nullptr;
    QFrame* m_frameAttivita = nullptr;
    QFrame* m_frameRisorse = nullptr;
    QComboBox* m_cmbAttivita = nullptr;
    QComboBox* m_cmbGruppi = nullptr;
    QLineEdit* m_txtRisorsa = nullptr;
    QTableWidget* m_griglia = nullptr;
    QTextEdit* m_dati = nullptr;
    QWidget* m_picture1 = nullptr;
    QMenu* m_popup1 = nullptr;
    QMenu* m_popup2 = nullptr;
    std::unique_ptr<GrigliaTabella> m_superficie;
    DatiTabellone m_datiTabellone;
    platform::DataControl* m_ado = nullptr;
    QString m_testoDati;

    std::vector<qint16> m_numeriElenco;
    qint16 m_attivitaCorrente = 0;
    qint16 m_turnoCorrente = 0;
    qint16 m_gruppoCorrente = 0;
    qint16 m_colonneGiorno = 0;
    bool m_modoRisorse = false;
    int m_fattoreRighe = 1;
    int m_fattoreColonne = 1;
    bool m_finestraAttivata = false;
    int m_operazioniInCorso = 0;            // esegui's depth
    std::exception_ptr m_fallimentoInterno; // of an operation run inside another, not yet gone on to it
    int m_sceltaAttivita = -1; // the entries of CmbAttività and CmbGruppoRisorse the board shows
    int m_sceltaGruppo = -1;
    bool m_nessunaAttivita = false;
    bool m_nessunaRisorsa = false;
    bool m_tastoSinistro = false;
    qint32 m_coloreFisse = 0;
};

// The board when it is loaded, else nullptr.
FrmAttivita* tabellone();

// Installs the command of a board's menu item, by its control name (see the top of this file).
void impostaComandoTabellone(const QString& voce, std::function<void()> comando);

// Registers the board and installs the card's three ways in ("Solo attività disponibili per socio
// attuale", "Tutte le attività", "Stato Risorse"), which set the hand-over values and open the board at
// the card's top-left corner.
void registraTabellone();

} // namespace activities
