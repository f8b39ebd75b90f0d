#include "BusLettori.h"

#include "ProtocolloLettori.h"
#include "common/ProgramContext.h"
#include "platform/Dialogs.h"

namespace readers {

namespace {
StatoLettori& stato() {
    static StatoLettori s;
    return s;
}
} // namespace

StatoLettori& statoLettori() {
    return stato();
}

void azzeraStatoLettori() {
    StatoLettori& s = stato();
    s.bus.chiudi();
    s.tempi = TempiBus{};
    s.schermo = SchermoLettori{};
}

std::optional<QString> apriBus() {
    return stato().bus.apri(cards::Dispositivo::Nessuno, common::ImpostazioniProgramma.SerialeOnLine,
                            kImpostazioniBus);
}

bool busAperto() {
    return stato().bus.porta().isOpen();
}

QByteArray InviaComandoLettore(const QByteArray& payload) {
    const TempiBus& t = stato().tempi;
    return InviaComandoLettore(payload, t.primaRisposta, t.estensione);
}

QByteArray InviaComandoLettore(const QByteArray& payload, int primaRisposta, int estensione) {
    if (!busAperto())
        return {};
    const cards::EsitoScambio esito =
        stato().bus.scambia(TramaLettore(payload), primaRisposta, estensione, rispostaCompleta);
    if (esito.guasto || esito.rifiutato || esito.troppoLunga)
        return {};
    return rispostaAccettata(esito.dati);
}

EsitoVerifica esitoVerifica(const QByteArray& risposta) {
    const char stato = statoRisposta(risposta);
    if (stato == 'S')
        return {};
    if (risposta.isEmpty())
        return {-1, QStringLiteral("La periferica non risponde"), true, false};
    if (stato == 'D')
        return {-1, QStringLiteral("Si è verificato un errore nella trasmissione"), true, true};
    if (stato == 'C')
        return {-1, QStringLiteral("Codice impianto errato"), true, true};
    return {};
}

int VerificaRispostaLettore(const QByteArray& risposta) {
    const EsitoVerifica esito = esitoVerifica(risposta);
    const SchermoLettori& s = stato().schermo;
    if (esito.chiudeBanner && s.chiudiBanner)
        s.chiudiBanner();
    if (esito.chiudeAttesa && s.chiudiAttesa)
        s.chiudiAttesa();
    if (!esito.messaggio.isEmpty())
        platform::msgBox(esito.messaggio, platform::Buttons::Ok, platform::Icon::Critical,
                         QStringLiteral("Messaggio"));
    return esito.valore;
}

} // namespace readers
