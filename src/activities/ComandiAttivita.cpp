/*
 * Runs the three board commands. Each one asks the operator, then calls the rules of
 * CancellazioniAttivita inside a try. On success it refreshes the board through the callbacks of
 * TabelloneAttività, and an empty callback is skipped. An exception is shown by showFailure and
 * ends the command before any refresh.
 */
#include "ComandiAttivita.h"

#include "CancellazioniAttivita.h"
#include "ModAttivita.h"
#include "platform/Dialogs.h"

namespace activities {

namespace {

void eseguiSePresente(const std::function<void()>& azione) {
    if (azione)
        azione();
}

// Only a Yes answer counts; any other answer counts as no.
bool chiedi(const QString& domanda) {
    return platform::msgBox(domanda, platform::Buttons::YesNo, platform::Icon::Question) ==
           platform::Answer::Yes;
}

} // namespace

void CambiaNomeAttività(const TabelloneAttività& tabellone) {
    const std::optional<QString> risposta =
        platform::inputBox(QString::fromUtf8("Nuovo nome attività Corrente"));
    try {
        const EsitoNomeAttività esito =
            rinominaAttività(pianificazione(), tabellone.db, tabellone.attivitaCorrente, risposta);
        if (!esito.rinominata) {
            platform::msgBox(esito.messaggio);
            return;
        }
    } catch (const std::exception& e) {
        platform::showFailure(QString::fromUtf8("il cambio del nome dell'attività"), e);
        return;
    }
    // The reload empties the list, so the current activity is chosen again afterwards.
    eseguiSePresente(tabellone.ricarica);
    if (tabellone.selezionaAttività)
        tabellone.selezionaAttività(tabellone.attivitaCorrente);
}

void CancellaAttività(const TabelloneAttività& tabellone) {
    const QString testo = tabellone.testoElenco ? tabellone.testoElenco() : QString();
    try {
        const Pianificazione& p = pianificazione();
        if (!chiedi(domandaCancellaAttività(p, testo))) {
            platform::msgBox(QString::fromUtf8("Cancellazione attività annullata"));
            return;
        }
        // A text that matches no name gives number 0, which cancellaAttività leaves alone, yet the
        // board still reloads.
        cancellaAttività(tabellone.db, attivitàDaTesto(p, testo));
    } catch (const std::exception& e) {
        platform::showFailure(QString::fromUtf8("la cancellazione dell'attività"), e);
        return;
    }
    eseguiSePresente(tabellone.ricarica);
    // A missing selezionaPrima is treated like an empty list: the message is shown and the board
    // closed.
    if (!tabellone.selezionaPrima || !tabellone.selezionaPrima()) {
        platform::msgBox(QString::fromUtf8("Non ci sono attività da mostrare"));
        eseguiSePresente(tabellone.chiudi);
    }
}

void EliminaTurno(const TabelloneAttività& tabellone) {
    const int a = tabellone.attivitaCorrente;
    const int t = tabellone.turnoCorrente;
    try {
        Pianificazione& p = pianificazione();
        // A no here returns without any message, unlike the activity deletion.
        if (!chiedi(domandaEliminaTurno(p, a, t)))
            return;
        eliminaTurno(p, tabellone.db, tabellone.futura, a, t);
    } catch (const std::exception& e) {
        platform::showFailure(QStringLiteral("l'eliminazione del turno"), e);
        return;
    }
    // The data is read again before the redraw, so the board shows the cleared shift.
    eseguiSePresente(tabellone.aggiornaDati);
    eseguiSePresente(tabellone.ridisegna);
}

} // namespace activities
