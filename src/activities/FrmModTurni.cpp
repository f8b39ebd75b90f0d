/*
 * Changes one shift chosen on the board. apri fills the boxes from the planning's copy of that
 * shift and loads the resource occupancy from the stored shift rows. CmdModificaTurno_Click then
 * hands the typed values to modificaTurno. Between the two calls m_stato keeps the selection,
 * updated after each save, and the occupancy the checks run against; the board link stored by apri
 * supplies the shift data control the row is written through.
 */
#include "FrmModTurni.h"

#include "CaricaPianificazione.h"
#include "FinestreComuni.h"
#include "common/Helpers.h"
#include "common/Schema.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"

#include <QLineEdit>
#include <QPushButton>

namespace activities {

FrmModTurni::FrmModTurni()
    : FinestraTurno(QString::fromUtf8(kName), QStringLiteral("FrameModificaTurno"),
                    QStringLiteral("TxtNumeroRisorse"), QStringLiteral("CmdModificaTurno"),
                    QStringLiteral("Modifica Turno")) {
    setWindowTitle(QStringLiteral("Modifica Turno "));
    // The resources box starts at 0 until apri writes the selection's count.
    m_risorse->setText(QStringLiteral("0"));
    platform::connectGuarded(control<QPushButton>(QStringLiteral("CmdModificaTurno")), &QPushButton::clicked,
                             this, &FrmModTurni::CmdModificaTurno_Click);
    resize(460, 250);
}

bool FrmModTurni::apri(const SelezioneTurno& selezione, const CollegamentoTabellone& tabellone) {
    m_tabellone = tabellone;
    // Reset so nothing from a shift opened earlier stays in the state.
    m_stato = StatoModificaTurno{};
    m_stato.selezione = selezione;
    m_stato.futura = tabellone.futura;
    const Pianificazione& p = pianificazione();
    const Turno& turno = p.turno(selezione.attivita, selezione.turno);
    // Day, times and places come from the planning's shift, not from the handed-over selection,
    // since onLoad does not fill those fields.
    m_stato.selezione.giorno = turno.Giorno;
    m_stato.selezione.inizio = turno.Inizio;
    m_stato.selezione.fine = turno.Fine;
    m_stato.selezione.posti = turno.Posti;

    platform::setControlText(m_nome, turno.Nome);
    mostraTurno(turno.Giorno, turno.Inizio, turno.Fine);
    platform::setControlText(m_posti, QString::number(turno.Posti));
    platform::setControlText(m_codice, selezione.codice);
    platform::setControlText(m_risorse, QString::number(selezione.risorse));
    try {
        // Without the board's shift control the rows are read through the main connection.
        const QString connessione =
            tabellone.dataTurni ? tabellone.dataTurni->connection() : QLatin1String(common::kMainConnection);
        caricaOccupazioneConAvviso(p, m_stato.occupazione, selezione.gruppo, selezione.colonneGruppo,
                                   leggiRigheTurni(QSqlDatabase::database(connessione), m_stato.futura));
    } catch (const std::exception& e) {
        // Without the shifts stored the change could not be checked against them.
        platform::showFailure(QString::fromUtf8("la lettura dei turni"), e);
        return false;
    }
    common::CentraForm(*this);
    return true;
}

void FrmModTurni::onLoad() {
    // Opened by the board for the shift of its last click.
    if (const auto tabellone = collegamentoTabellone(false)) {
        const ConsegneTabellone& c = pianificazione().consegne;
        SelezioneTurno s;
        s.attivita = c.AttivitàSelezionata;
        s.turno = c.TurnoSelezionato;
        s.nome = c.TurnoSelezionatoNome;
        s.codice = c.TurnoSelezionatoCodice;
        s.risorse = c.TurnoSelezionatoRisorse;
        s.gruppo = c.GruppoSelezionato;
        s.colonneGruppo = c.ColonneGruppoSelezionato;
        // A failed read closes the window, since no change could be checked.
        if (!apri(s, *tabellone))
            platform::Forms::unload(objectName());
    }
}

void FrmModTurni::CmdModificaTurno_Click() {
    // Without the board's shift control there is no row to write through, so the click does
    // nothing.
    if (!m_tabellone.dataTurni)
        return;
    Pianificazione& p = pianificazione();
    const TurnoScritto scritto = leggiCaselle();
    EsitoTurno esito;
    try {
        esito = modificaTurno(p, m_stato, *m_tabellone.dataTurni, scritto);
        riscriviCaselle(esito);
        // The question concerns only the group's place limit: on Yes the same typed values go
        // through every check again with that one skipped, and on No nothing is written.
        if (esito.tipo == EsitoTurno::Tipo::Domanda) {
            if (!conferma(esito))
                return;
            esito = modificaTurno(p, m_stato, *m_tabellone.dataTurni, scritto, true);
            riscriviCaselle(esito);
        }
    } catch (const std::exception& e) {
        // Nothing was written: the change stays as typed, to be saved again.
        platform::showFailure(QStringLiteral("la modifica del turno"), e);
        return;
    }
    if (!esito.messaggio.isEmpty())
        platform::msgBox(esito.messaggio);
    if (esito.tipo == EsitoTurno::Tipo::Salvato) {
        // The board's selection takes the new values.
        ConsegneTabellone& c = pianificazione().consegne;
        // The board may have selected another shift meanwhile; only when it still points at this
        // shift are its handed-over values overwritten.
        if (c.AttivitàSelezionata == m_stato.selezione.attivita &&
            c.TurnoSelezionato == m_stato.selezione.turno) {
            c.TurnoSelezionatoNome = m_stato.selezione.nome;
            c.TurnoSelezionatoCodice = m_stato.selezione.codice;
            c.TurnoSelezionatoRisorse = m_stato.selezione.risorse;
        }
        dopoIlSalvataggio(esito);
    }
}

} // namespace activities
