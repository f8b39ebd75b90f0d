#include "OperazioniLettori.h"

#include "BusLettori.h"
#include "ProgrammazioneLettori.h"
#include "ProtocolloLettori.h"
#include "common/ProgramContext.h"
#include "platform/Dialogs.h"

namespace readers {

namespace {

constexpr int kTentativiLettore1 = 11;

void avviso(const QString& testo) {
    platform::msgBox(testo, platform::Buttons::Ok, platform::Icon::Exclamation, QStringLiteral("Attenzione"));
}

QByteArray comando(int lettore, const char* testo) {
    return PrefissoLettore(common::ImpostazioniProgramma.ElencoLettori[lettore]) + QByteArray(testo);
}

} // namespace

void MostraStatoLinea() {
    chiama(statoLettori().schermo.coloraLinea, common::ImpostazioniProgramma.OnLine);
}

void SbloccaLettore(int lettore) {
    if (lettore < 1 || lettore > common::ImpostazioniProgramma.NumeroLettori)
        return;
    if (!busAperto()) {
        avviso(kPortaNonFunzionante);
        return;
    }
    InviaComandoLettore(comando(lettore, kComandoSblocco));
}

void commutaOnLine() {
    auto& impostazioni = common::ImpostazioniProgramma;
    const SchermoLettori& schermo = statoLettori().schermo;
    const auto fine = [] { MostraStatoLinea(); };
    if (impostazioni.OnLine) {
        avviso(QStringLiteral("On line già attivo."));
        return fine();
    }
    if (!impostazioni.PortaLettoriFunzionante) {
        avviso(kPortaNonFunzionante);
        return fine();
    }
    chiama(schermo.coloraLinea, true);
    if (impostazioni.NumeroLettori < 1) {
        avviso(QStringLiteral("Non ci sono lettori."));
        return fine();
    }
    chiama(schermo.mostraAttesa, 1000);
    chiama(schermo.abilitaConsole, false);
    for (int i = 1; i <= impostazioni.NumeroLettori; ++i) {
        // The console stays disabled while the run goes on, so no other operation can reach the bus.
        if (InviaComandoLettore(comando(i, "D")).isEmpty())
            platform::msgBox(QStringLiteral("La periferica situata presso ") +
                                 impostazioni.ElencoLettori[i].Locazione.trimmed() +
                                 QStringLiteral(" non risponde.Impossibile commutarne lo stato"),
                             platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Errore"));
        InviaComandoLettore(comando(i, "E10"));
    }
    bool risposto = false;
    for (int tentativo = 0; tentativo < kTentativiLettore1 && !risposto; ++tentativo)
        risposto = !InviaComandoLettore(comando(1, "D")).isEmpty();
    chiama(schermo.chiudiAttesa);
    chiama(schermo.abilitaConsole, true);
    chiama(schermo.mostraConsole);
    if (risposto) {
        platform::msgBox(QStringLiteral("Programmazione effettuata."), platform::Buttons::Ok,
                         platform::Icon::Information, QStringLiteral("Messaggio"));
        impostazioni.OnLine = true;
    } else {
        platform::msgBox(QStringLiteral("Errore di comunicazione."), platform::Buttons::Ok,
                         platform::Icon::Critical, QStringLiteral("Errore"));
    }
    fine();
}

void commutaStandAlone() {
    auto& impostazioni = common::ImpostazioniProgramma;
    if (!impostazioni.OnLine)
        return avviso(QStringLiteral("Stand Alone già attivo."));
    if (!impostazioni.PortaLettoriFunzionante)
        return avviso(kPortaNonFunzionante);
    impostazioni.OnLine = false;
    chiama(statoLettori().schermo.coloraLinea, false);
    if (impostazioni.NumeroLettori < 1)
        return avviso(QStringLiteral("Non ci sono lettori."));
    platform::msgBox(
        QStringLiteral("Attenzione. Nella modalità Stand Alone il numero di ingressi, la fascia oraria e la "
                       "data di scadenza del certificato non sono considerati. L'unico dato che viene "
                       "controllato è la data di scadenza dell'abbonamento. Occorre però riprogrammare ogni "
                       "giorno il database dei lettori"),
        platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Leggere con attenzione"));
    ProgrammaLettori();
    chiama(statoLettori().schermo.abilitaConsole, true);
    chiama(statoLettori().schermo.mostraConsole);
}

void programmaDatabase() {
    const auto& impostazioni = common::ImpostazioniProgramma;
    if (impostazioni.OnLine)
        return avviso(QStringLiteral("Impossibile scaricare il database con l'On Line attivo."));
    if (!impostazioni.PortaLettoriFunzionante)
        return avviso(kPortaNonFunzionante);
    if (impostazioni.NumeroLettori < 1)
        return avviso(QStringLiteral("Non ci sono lettori."));
    platform::msgBox(
        QStringLiteral("Attenzione. Nella modalità Stand Alone il numero di ingressi e la data di "
                       "scadenza del certificato non sono controllate. L'unico dato che viene "
                       "controllato è la data di scadenza dell'abbonamento."),
        platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Leggere con attenzione"));
    ProgrammaLettori();
    chiama(statoLettori().schermo.abilitaConsole, true);
    chiama(statoLettori().schermo.mostraConsole);
}

} // namespace readers
