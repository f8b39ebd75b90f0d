/*
 * Runs the new-shift window: apri takes the board's hand-over, offers the activities that fit it
 * and prepares a StatoNuovoTurno for the chosen one; the button then passes the typed boxes to
 * creaTurno. m_possibile records whether a shift can still be made: choosing an activity whose
 * stored shifts cannot be read, or that has no free shift number, clears it, and onActivate closes
 * the window when it is false. After a save the board is redrawn through the link, and the window
 * closes once the shift numbers run out.
 */
#include "FrmAddTurni.h"

#include "CaricaPianificazione.h"
#include "FinestreComuni.h"
#include "common/Helpers.h"
#include "common/Schema.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace activities {

FrmAddTurni::FrmAddTurni()
    : FinestraTurno(QString::fromUtf8(kName), QStringLiteral("FrameCreaTurno"),
                    QStringLiteral("TxtNumeroRisorseRichieste"), QStringLiteral("CmdCreaTurno"),
                    QStringLiteral("Crea Turno")) {
    setWindowTitle(QStringLiteral("Nuovo Turno "));
    // The activity and group boxes go in grid rows 0 and 1, which FinestraTurno leaves free above
    // the shift's boxes.
    m_attivita = new QComboBox(m_frame);
    m_attivita->setObjectName(QString::fromUtf8("CmbNomeAttività"));
    m_gruppo = new QLineEdit(m_frame);
    m_gruppo->setObjectName(QString::fromUtf8("TxtRisorseAttività"));
    m_gruppo->setReadOnly(true);
    const auto posto = [this](int colonna, const QString& didascalia, QWidget* w) {
        auto* etichetta = new QLabel(didascalia, m_frame);
        etichetta->setAlignment(Qt::AlignCenter);
        m_griglia->addWidget(etichetta, 0, colonna);
        m_griglia->addWidget(w, 1, colonna);
    };
    posto(0, QString::fromUtf8("Nome Attività"), m_attivita);
    posto(1, QStringLiteral("Gruppo Risorse"), m_gruppo);
    // A new shift asks for one resource unless the operator types another count.
    m_risorse->setText(QStringLiteral("1"));
    common::installFiltroCifre(m_posti);
    common::installFiltroCifre(m_risorse);
    // Shown once an activity is chosen.
    m_frame->setVisible(false);

    platform::connectGuarded(m_attivita, &QComboBox::currentIndexChanged, this, [this](int posizione) {
        if (posizione >= 0)
            scegliAttivita(posizione);
    });
    platform::connectGuarded(control<QPushButton>(QStringLiteral("CmdCreaTurno")), &QPushButton::clicked,
                             this, &FrmAddTurni::CmdCreaTurno_Click);
    resize(460, 300);
}

bool FrmAddTurni::apri(const ConsegnaNuovoTurno& consegna, const CollegamentoTabellone& tabellone) {
    m_tabellone = tabellone;
    // The state is reset on each opening so nothing of an earlier activity or group survives a
    // second call.
    m_stato = StatoNuovoTurno{};
    m_stato.futura = tabellone.futura;
    m_stato.gruppo = consegna.gruppo;
    m_possibile = true;
    mostraTurno(consegna.giorno, consegna.inizio, consegna.fine);

    const Pianificazione& p = pianificazione();
    m_voci = attivitàOfferte(p, consegna);
    {
        // Signals are blocked while the combo is refilled, so clearing and adding do not run
        // scegliAttivita for each passing index; the first activity is chosen explicitly below.
        const QSignalBlocker fermo(m_attivita);
        m_attivita->clear();
        for (const VoceAttività& voce : m_voci)
            m_attivita->addItem(p.NomiAttività.at(static_cast<size_t>(voce.numero)));
    }
    // A non-zero activity handed over by the board locks the choice to what was offered.
    platform::setLocked(m_attivita, consegna.attivita != 0);
    // With nothing to offer, false is returned before the window is centred or shown; onActivate
    // then closes it since m_possibile is false.
    if (m_voci.empty()) {
        platform::msgBox(kNessunaAttivitàGruppo);
        m_possibile = false;
        return false;
    }
    m_attivita->setCurrentIndex(0);
    scegliAttivita(0);
    // The frame appears only if the first activity left a shift possible, since scegliAttivita may
    // have cleared m_possibile.
    m_frame->setVisible(m_possibile);
    common::CentraForm(*this);
    return m_possibile;
}

void FrmAddTurni::onLoad() {
    // Opened by the board: what it handed over is in the planning's hand-over values. Without the
    // board nothing is opened until apri() is called.
    if (const auto tabellone = collegamentoTabellone(true)) {
        const ConsegneTabellone& c = pianificazione().consegne;
        ConsegnaNuovoTurno consegna;
        consegna.attivita = c.NuovoTurnoAttività;
        consegna.gruppo = c.NuovoTurnoGruppo;
        consegna.giorno = c.NuovoTurnoGiorno;
        consegna.inizio = c.NuovoTurnoInizio;
        consegna.fine = c.NuovoTurnoFine;
        apri(consegna, *tabellone);
    }
}

void FrmAddTurni::onActivate() {
    if (!m_possibile)
        chiudi();
}

void FrmAddTurni::chiudi() {
    m_possibile = false;
    platform::Forms::unload(objectName());
}

void FrmAddTurni::scegliAttivita(int posizione) {
    // Positions out of range, including -1 from an emptied combo, are ignored.
    if (posizione < 0 || static_cast<size_t>(posizione) >= m_voci.size())
        return;
    Pianificazione& p = pianificazione();
    const VoceAttività& voce = m_voci[static_cast<size_t>(posizione)];
    const auto a = static_cast<size_t>(voce.numero);
    m_stato.attivita = voce.numero;
    m_stato.colonne = voce.colonne;
    try {
        // Stored shifts are read through the board's connection when linked, else the main one,
        // and fill the group's occupancy at voce.colonne columns per day.
        const QString connessione = m_tabellone.dataTurni ? m_tabellone.dataTurni->connection()
                                                          : QLatin1String(common::kMainConnection);
        caricaOccupazioneConAvviso(p, m_stato.occupazione, p.GruppiAttività.at(a), voce.colonne,
                                   leggiRigheTurni(QSqlDatabase::database(connessione), m_stato.futura));
    } catch (const std::exception& e) {
        // Without the shifts stored a new one could not be checked against them: nothing can be made.
        platform::showFailure(QString::fromUtf8("la lettura dei turni"), e);
        m_possibile = false;
        // While not yet visible, as during apri, the window is left for onActivate to close; from
        // the open window it closes at once.
        if (isVisible())
            chiudi();
        return;
    }
    platform::setControlText(m_gruppo, p.NomiGruppiAttività.at(a));
    m_stato.numero = NumeroNuovoTurno(p, voce.numero);
    // A number of 0 means the activity has no shift number left.
    if (m_stato.numero == 0) {
        platform::msgBox(kMaxTurni);
        m_possibile = false;
        // Chosen by the operator in the open window: nothing can be made, the window goes.
        if (isVisible())
            chiudi();
    }
}

void FrmAddTurni::CmdCreaTurno_Click() {
    // Without the board's shift control there is nowhere to write the shift, so the click does
    // nothing.
    if (!m_tabellone.dataTurni)
        return;
    Pianificazione& p = pianificazione();
    const TurnoScritto scritto = leggiCaselle();
    EsitoTurno esito;
    try {
        esito = creaTurno(p, m_stato, *m_tabellone.dataTurni, scritto);
        riscriviCaselle(esito);
        if (esito.tipo == EsitoTurno::Tipo::Domanda) {
            if (!conferma(esito))
                return;
            // The second call passes true after the operator answered Yes, with the same typed
            // boxes.
            esito = creaTurno(p, m_stato, *m_tabellone.dataTurni, scritto, true);
            riscriviCaselle(esito);
        }
    } catch (const std::exception& e) {
        // Nothing was written: the shift stays as typed, to be made again.
        platform::showFailure(QStringLiteral("la creazione del turno"), e);
        return;
    }
    if (esito.tipo == EsitoTurno::Tipo::Rifiutato) {
        platform::msgBox(esito.messaggio);
        // A refusal closes the window only when the shift limit was reached; otherwise the
        // operator can correct the boxes and try again.
        if (esito.limiteRaggiunto)
            chiudi();
        return;
    }
    if (!esito.messaggio.isEmpty())
        platform::msgBox(esito.messaggio);
    if (!dopoIlSalvataggio(esito))
        return;
    // No further shift may take a number already used.
    if (esito.limiteRaggiunto) {
        platform::msgBox(kMaxTurni);
        chiudi();
    }
}

} // namespace activities
