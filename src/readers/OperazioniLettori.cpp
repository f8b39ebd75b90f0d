/*
 * Carries out the console's reader commands. It sends the unlock, switches between on-line and
 * stand-alone modes, and programs the readers' database. Every routine reads and changes the
 * settings held by the Impianto it receives, and reaches the screen only through its optional
 * callbacks (chiama). The routines check for refusals first: wrong mode, port not working, no
 * readers. The on-line switch drives the bus itself. The stand-alone switch and the database
 * programming hand the programming to ProgrammaLettori and then enable and show the console.
 */
#include "OperazioniLettori.h"

#include "BusLettori.h"
#include "ProgrammazioneLettori.h"
#include "ProtocolloLettori.h"
#include "common/Settings.h"

namespace readers {

namespace {

// Used only by commutaOnLine: the most times reader 1 is asked for "D" before the switch is
// declared failed.
constexpr int kTentativiLettore1 = 11;

void avviso(const Impianto& impianto, const QString& testo) {
    platform::msgBox(impianto.operatore, testo, platform::Buttons::Ok, platform::Icon::Exclamation,
                     QStringLiteral("Attenzione"));
}

QByteArray comando(const Impianto& impianto, int lettore, const char* testo) {
    // ElencoLettori is indexed by the reader's position from 1, as every loop here runs from 1 to
    // NumeroLettori.
    return PrefissoLettore(impianto.impostazioni.ElencoLettori[lettore]) + QByteArray(testo);
}

} // namespace

void MostraStatoLinea(const Impianto& impianto) {
    chiama(impianto.schermo.coloraLinea, impianto.impostazioni.OnLine);
}

void SbloccaLettore(const Impianto& impianto, int lettore) {
    // A number outside 1 to NumeroLettori is dropped without any message.
    if (lettore < 1 || lettore > impianto.impostazioni.NumeroLettori)
        return;
    // The unlock checks that the bus is open, while the mode switches check
    // PortaLettoriFunzionante.
    if (!busAperto()) {
        avviso(impianto, kPortaNonFunzionante);
        return;
    }
    InviaComandoLettore(comando(impianto, lettore, kComandoSblocco));
}

void commutaOnLine(const Impianto& impianto) {
    auto& impostazioni = impianto.impostazioni;
    const SchermoLettori& schermo = impianto.schermo;
    // Every exit repaints the line from OnLine. The temporary green set below therefore turns red
    // again on any path that leaves OnLine false.
    const auto fine = [&impianto] { MostraStatoLinea(impianto); };
    if (impostazioni.OnLine) {
        avviso(impianto, QStringLiteral("On line già attivo."));
        return fine();
    }
    if (!impostazioni.PortaLettoriFunzionante) {
        avviso(impianto, kPortaNonFunzionante);
        return fine();
    }
    // The line turns green before the reader count is checked. With no readers, fine() paints it
    // red again, because OnLine is still false.
    chiama(schermo.coloraLinea, true);
    if (impostazioni.NumeroLettori < 1) {
        avviso(impianto, QStringLiteral("Non ci sono lettori."));
        return fine();
    }
    chiama(schermo.mostraAttesa, 1000);
    chiama(schermo.abilitaConsole, false);
    for (int i = 1; i <= impostazioni.NumeroLettori; ++i) {
        // The console stays disabled while the run goes on, so no other operation can reach the bus.
        if (InviaComandoLettore(comando(impianto, i, "D")).isEmpty())
            platform::msgBox(impianto.operatore,
                             QStringLiteral("La periferica situata presso ") +
                                 impostazioni.ElencoLettori[i].Locazione.trimmed() +
                                 QStringLiteral(" non risponde.Impossibile commutarne lo stato"),
                             platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Errore"));
        // A reader that did not answer "D" is still sent "E10", and the loop goes on to the next
        // reader.
        InviaComandoLettore(comando(impianto, i, "E10"));
    }
    // Only reader 1 decides. For example, if it answers the third "D", the loop stops after three
    // sends with risposta true; eleven empty answers leave it false.
    bool risposto = false;
    for (int tentativo = 0; tentativo < kTentativiLettore1 && !risposto; ++tentativo)
        risposto = !InviaComandoLettore(comando(impianto, 1, "D")).isEmpty();
    // The wait window closes and the console comes back in both outcomes, before the result
    // message is shown.
    chiama(schermo.chiudiAttesa);
    chiama(schermo.abilitaConsole, true);
    chiama(schermo.mostraConsole);
    if (risposto) {
        platform::msgBox(impianto.operatore, QStringLiteral("Programmazione effettuata."),
                         platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Messaggio"));
        // OnLine is set only on success, so the final fine() paints the line green only then.
        impostazioni.OnLine = true;
    } else {
        platform::msgBox(impianto.operatore, QStringLiteral("Errore di comunicazione."),
                         platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Errore"));
    }
    fine();
}

void commutaStandAlone(const Impianto& impianto) {
    auto& impostazioni = impianto.impostazioni;
    if (!impostazioni.OnLine)
        return avviso(impianto, QStringLiteral("Stand Alone già attivo."));
    if (!impostazioni.PortaLettoriFunzionante)
        return avviso(impianto, kPortaNonFunzionante);
    // The mode switches, and the line turns red, before the reader count is checked. With no
    // readers, stand alone is set but nothing is programmed.
    impostazioni.OnLine = false;
    chiama(impianto.schermo.coloraLinea, false);
    if (impostazioni.NumeroLettori < 1)
        return avviso(impianto, QStringLiteral("Non ci sono lettori."));
    platform::msgBox(
        impianto.operatore,
        QStringLiteral("Attenzione. Nella modalità Stand Alone il numero di ingressi, la fascia oraria e la "
                       "data di scadenza del certificato non sono considerati. L'unico dato che viene "
                       "controllato è la data di scadenza dell'abbonamento. Occorre però riprogrammare ogni "
                       "giorno il database dei lettori"),
        platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Leggere con attenzione"));
    // On failure ProgrammaLettori closes the wait window and enables the console but does not show
    // it. The two calls that follow show it in either outcome.
    ProgrammaLettori(impianto);
    chiama(impianto.schermo.abilitaConsole, true);
    chiama(impianto.schermo.mostraConsole);
}

void programmaDatabase(const Impianto& impianto) {
    const auto& impostazioni = impianto.impostazioni;
    // Allowed only in stand alone. Unlike commutaStandAlone, it leaves OnLine and the line
    // indicator unchanged.
    if (impostazioni.OnLine)
        return avviso(impianto, QStringLiteral("Impossibile scaricare il database con l'On Line attivo."));
    if (!impostazioni.PortaLettoriFunzionante)
        return avviso(impianto, kPortaNonFunzionante);
    if (impostazioni.NumeroLettori < 1)
        return avviso(impianto, QStringLiteral("Non ci sono lettori."));
    platform::msgBox(
        impianto.operatore,
        QStringLiteral("Attenzione. Nella modalità Stand Alone il numero di ingressi e la data di "
                       "scadenza del certificato non sono controllate. L'unico dato che viene "
                       "controllato è la data di scadenza dell'abbonamento."),
        platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Leggere con attenzione"));
    ProgrammaLettori(impianto);
    chiama(impianto.schermo.abilitaConsole, true);
    chiama(impianto.schermo.mostraConsole);
}

} // namespace readers
