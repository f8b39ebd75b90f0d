/*
 * Binds the board's menu items to commands for the member's shift enrolments, the copies between
 * the current and future planning, and the enrolment reports. Each command reads the activity and
 * shift selected on FrmAttivita and calls a rule function on the main database, or on the reports
 * connection for the work table. On success it refreshes the data sources and redraws the board.
 * An exception is caught and shown through showFailure, and the board is left as it was. Commands
 * that change a lot ask a yes/no question first and stop with a message on No. Each item does
 * nothing while tabellone() gives no board.
 */
#include "ComandiIscrizioni.h"

#include "CaricaPianificazione.h"
#include "CopiePianificazione.h"
#include "DisegnoTabellone.h"
#include "FrmAttivita.h"
#include "IscrizioniTurni.h"
#include "common/MemberState.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Dialogs.h"
#include "platform/ReportControl.h"
#include "platform/SystemInfo.h"
#include "platform/report/ReportFormula.h"

#include <QDir>

namespace activities {

namespace {

// The named reports connection, through which both estrai and nienteDaStampare work on the work
// table.
QSqlDatabase dbReport() {
    return QSqlDatabase::database(QLatin1String(common::kReportsConnection));
}

// Only the value 1 means the future planning; any other value means the current one.
bool futuraMostrata() {
    return common::PianificazioneFutura == 1;
}

// True only for Yes; any other answer gives false, which every caller treats as a cancel.
bool domanda(const QString& testo) {
    return platform::msgBox(testo, platform::Buttons::YesNo, platform::Icon::Question) ==
           platform::Answer::Yes;
}

// An out-of-range index, negative ones included, gives an empty name rather than failing, so
// questions and report titles still build; e.g. with three names, index 3 gives an empty string.
QString nomeAttività(int attivita) {
    const auto& nomi = pianificazione().NomiAttività;
    return attivita >= 0 && static_cast<size_t>(attivita) < nomi.size() ? nomi[static_cast<size_t>(attivita)]
                                                                        : QString();
}

// The board shown again in the view it had.
void ripresenta(FrmAttivita& t) {
    if (pianificazione().consegne.VistaRisorse)
        t.PassaAPresentaStatoRisorse();
    else
        t.PassaAPresentaStatoAttività();
}

// The activity shown drawn again with its marks read afresh (the resource view redraws its group).
void mostraAttività(FrmAttivita& t) {
    // Both sources are refreshed before the redraw, so the redraw sees the rows the command has
    // just written.
    t.DataAggiornaIscrizioniAttività().refresh();
    t.DataIscrizioniAttività().refresh();
    if (pianificazione().consegne.VistaRisorse)
        t.PassaAPresentaStatoRisorse();
    else
        t.CmdPresentaTurni_Click();
}

// The work table rebuilt for the planning shown; false (told) when it could not be.
bool estrai(bool futura) {
    // The failure is shown here, so callers only have to check the returned flag.
    try {
        EstraiIscrizioniTurni(dbReport(), common::mainDatabase(), futura);
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la preparazione degli iscritti ai turni"), e);
        return false;
    }
    return true;
}

// The planning reloaded and shown again, after the work table is rebuilt; a register that does not
// answer goes on to the board, which closes and says why.
void ricaricaTabellone(FrmAttivita& t, bool futura) {
    // The rebuild comes before inizializza, so the reload and the redraw work from the new table
    // rather than the old one.
    EstraiIscrizioniTurni(dbReport(), common::mainDatabase(), futura);
    t.inizializza();
    ripresenta(t);
}

// The count always comes from the current member; the activity list is taken only when a card is
// open and has a current subscription row, otherwise attività keeps its default.
AbbonamentoScelto abbonamentoScheda() {
    AbbonamentoScelto a;
    a.NumeroAbbonamenti = common::SocioCorrente.NumeroAbbonamenti;
    if (members::SchedaSoci* scheda = members::schedaCorrente()) {
        platform::DataControl& abbonamenti = scheda->AdoAbbonamentiUtenti();
        if (abbonamenti.hasCurrent()) {
            const QVariant lista = abbonamenti.value(QString::fromUtf8("attività"));
            if (!lista.isNull())
                a.attività = lista.toString();
        }
    }
    return a;
}

// Enrols SocioAttività in the selected shift of the selected activity, in whichever planning is
// shown.
void Iscrivi(FrmAttivita& t) {
    const int a = t.AttivitàCorrente();
    const int n = t.TurnoCorrente();
    EsitoIscrizione esito;
    try {
        esito = iscriviAlTurno(pianificazione(), common::mainDatabase(), futuraMostrata(),
                               common::SocioAttività, a, n, abbonamentoScheda());
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("l'iscrizione al turno"), e);
        return;
    }
    // A non-empty message is a refusal from the rule: it is shown and the board is not touched.
    if (!esito.messaggio.isEmpty()) {
        platform::msgBox(esito.messaggio);
        return;
    }
    // Row 1 turns red only when this enrolment filled the shift; row 2, the member's mark, turns
    // white in every case.
    if (esito.pieno)
        t.Marcaturno(a, n, true, 1, kRosso);
    t.Marcaturno(a, n, true, 2, kBianco);
    t.CompletaPresentaTurno(a, n);
    t.DataAggiornaIscrizioniAttività().refresh();
    t.DataIscrizioniAttività().refresh();
}

void Cancella(FrmAttivita& t) {
    const int a = t.AttivitàCorrente();
    const int n = t.TurnoCorrente();
    EsitoIscrizione esito;
    try {
        esito = cancellaDalTurno(pianificazione(), common::mainDatabase(), futuraMostrata(),
                                 common::SocioAttività, a, n);
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la cancellazione dal turno"), e);
        return;
    }
    if (!esito.messaggio.isEmpty()) {
        platform::msgBox(esito.messaggio);
        return;
    }
    // With f false, kBianco is ignored and row 2 returns to the body colour; row 1 turns green
    // because the shift is no longer full.
    t.Marcaturno(a, n, false, 2, kBianco);
    t.Marcaturno(a, n, true, 1, kVerde);
    t.CompletaPresentaTurno(a, n);
    t.DataAggiornaIscrizioniAttività().refresh();
    t.DataIscrizioniAttività().refresh();
}

// Removes every enrolment of SocioAttività in the current activity; false from the rule means
// there were none, and that is reported with kNonIscrittoAttività.
void CancellaIscrizioniUtente(FrmAttivita& t) {
    const bool futura = futuraMostrata();
    try {
        if (!cancellaIscrizioniSocio(common::mainDatabase(), futura, common::SocioAttività,
                                     t.AttivitàCorrente())) {
            platform::msgBox(kNonIscrittoAttività);
            return;
        }
    } catch (const std::exception& e) {
        platform::showFailure(QString::fromUtf8("la cancellazione delle iscrizioni del socio"), e);
        return;
    }
    t.DataAggiornaIscrizioniAttività().refresh();
    // A full reload rather than a mark-by-mark update, because any shift of the activity may have
    // lost the member.
    ricaricaTabellone(t, futura);
}

// Needs an open member card, whose window holds the report control; with no card, or when the work
// table cannot be rebuilt, it returns without printing.
void StampaReport(FrmAttivita& t, ReportIscrizioni r) {
    members::SchedaSoci* scheda = members::schedaCorrente();
    const bool futura = futuraMostrata();
    if (!scheda || !estrai(futura))
        return;
    // The member on the card, for the look-up and the selection alike.
    const qint32 socio = common::SocioCorrente.Codice;
    try {
        // A message from nienteDaStampare stops the print and is shown instead of the report.
        if (const std::optional<QString> messaggio = nienteDaStampare(dbReport(), r, socio)) {
            platform::msgBox(*messaggio);
            return;
        }
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la preparazione degli iscritti ai turni"), e);
        return;
    }
    const int a = t.AttivitàCorrente();
    const StampaIscrizioni s = stampaIscrizioni(r, futura, nomeAttività(a), a, socio);
    platform::ReportControl& report = scheda->finestra().Report1();
    // A report error is shown in a critical "Errore" box and then falls through to the reset below
    // instead of returning.
    try {
        report.setEngineSetting(67, 2);
        report.setDataFile(0, common::ImpostazioniProgramma.PercorsoDBReport);
        if (!s.selezione.isEmpty())
            report.setSelectionFormula(s.selezione);
        report.setReportFile(QDir(platform::programFolder()).filePath(s.modello));
        report.setFormula(0, platform::report::titleFormula(s.titolo));
        report.setDestination(0);
        report.setAction(1);
    } catch (const platform::ReportError& e) {
        platform::msgBox(platform::reportErrorMessage(e), platform::Buttons::Ok, platform::Icon::Critical,
                         QStringLiteral("Errore"));
    }
    // Emptied on every way out, so the next report of the card starts clean.
    report.setFormula(0, QString());
    // Cleared only when it was set above, so an empty selection never touches the filter.
    if (!s.selezione.isEmpty())
        report.setSelectionFormula(QString());
}

// Nothing is redrawn afterwards, whether the copy succeeds or fails.
void CopiaTutte() {
    if (!domanda(domandaCopiaTutte())) {
        platform::msgBox(kOperazioneAnnullata);
        return;
    }
    try {
        copiaInPianificazioneFutura(common::mainDatabase());
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la copia nella pianificazione futura"), e);
    }
}

// Asks the question but copies nothing: Yes shows kFunzioneBloccata, No shows
// kOperazioneAnnullata.
void CopiaAttività(FrmAttivita& t) {
    platform::msgBox(domanda(domandaCopiaAttività(nomeAttività(t.AttivitàCorrente())))
                         ? kFunzioneBloccata
                         : kOperazioneAnnullata);
}

void Attiva(FrmAttivita& t, bool tutte) {
    const int a = t.AttivitàCorrente();
    // With tutte, nullopt makes both the question and the activation cover every activity;
    // otherwise they cover the current activity only.
    if (!domanda(domandaAttivazione(tutte ? std::nullopt : std::optional<QString>(nomeAttività(a))))) {
        platform::msgBox(kOperazioneAnnullata);
        return;
    }
    try {
        attivaPianificazioneFutura(common::mainDatabase(), tutte ? std::nullopt : std::optional<int>(a));
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("l'attivazione della pianificazione futura"), e);
        return;
    }
    // The work table is rebuilt from the current planning (false), whatever planning was shown,
    // because that is the one the activation changed.
    ricaricaTabellone(t, false);
}

void ConfermaSocio(FrmAttivita& t) {
    try {
        // False means the member has no future enrolment in this activity; nothing changed, so
        // nothing is redrawn.
        if (!confermaIscrizioneSocio(common::mainDatabase(), common::SocioAttività, t.AttivitàCorrente()))
            return;
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la conferma dell'iscrizione"), e);
        return;
    }
    mostraAttività(t);
}

void ConfermaAttività(FrmAttivita& t) {
    try {
        confermaIscrizioniAttività(common::mainDatabase(), t.AttivitàCorrente());
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("la conferma delle iscrizioni"), e);
        return;
    }
    mostraAttività(t);
}

void EliminaNonConfermate(FrmAttivita& t, bool tutte) {
    if (!domanda(domandaEliminaNonConfermate(tutte))) {
        platform::msgBox(kCancellazioneNonEseguita);
        return;
    }
    try {
        // The delete and the reload share one try block, so a failed delete skips the reload and
        // the redraw.
        eliminaNonConfermate(common::mainDatabase(),
                             tutte ? std::nullopt : std::optional<int>(t.AttivitàCorrente()));
        // The recounted shifts into the planning tables, the lists as they are.
        caricaPianificazione(pianificazione(), common::mainDatabase(), futuraMostrata());
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("l'eliminazione delle iscrizioni non confermate"), e);
        return;
    }
    mostraAttività(t);
}

} // namespace

// Each handler looks up the board when it is clicked, not when it is registered.
void registraComandiIscrizioni() {
    // The command is moved into the handler's closure, which each item keeps.
    const auto voce = [](const char* nome, std::function<void(FrmAttivita&)> comando) {
        impostaComandoTabellone(QString::fromUtf8(nome), [comando = std::move(comando)] {
            if (FrmAttivita* t = tabellone())
                comando(*t);
        });
    };
    voce("mnuIscrivi", Iscrivi);
    voce("mnuCancellaDaTurno", Cancella);
    voce("mnudeliscrcurruser", CancellaIscrizioniUtente);
    voce("mnuiscrizioniturniattività",
         [](FrmAttivita& t) { StampaReport(t, ReportIscrizioni::PerAttività); });
    voce("mnuiscrizioniturniattivitàcorrente",
         [](FrmAttivita& t) { StampaReport(t, ReportIscrizioni::SoloAttivitàCorrente); });
    voce("mnuiscrizioniturniutentiglobale",
         [](FrmAttivita& t) { StampaReport(t, ReportIscrizioni::PerUtente); });
    voce("mnuiscrizioniturniutentecorrente",
         [](FrmAttivita& t) { StampaReport(t, ReportIscrizioni::SoloUtenteCorrente); });
    voce("mnucopy2FuturoSoloAttivitàCorrente", CopiaAttività);
    voce("mnucopy2FuturaTutteAttività", [](FrmAttivita&) { CopiaTutte(); });
    voce("CopyFromFuturaAttivitàCorrente", [](FrmAttivita& t) { Attiva(t, false); });
    voce("mnucopyfromFuturaTutteAttività", [](FrmAttivita& t) { Attiva(t, true); });
    voce("mnuConfermaIscrizionSocio", ConfermaSocio);
    voce("mnuConfermaIscrizioniAttività", ConfermaAttività);
    voce("mnuEliminanonconfermateattività", [](FrmAttivita& t) { EliminaNonConfermate(t, false); });
    voce("mnueliminatuttenonconfermate", [](FrmAttivita& t) { EliminaNonConfermate(t, true); });
}

} // namespace activities
