/*
 * Keeps the reader bus as one process-wide state and runs exchanges and status checks on it. A
 * command is framed, exchanged with the bus's timeouts and completeness test, and accepted only
 * when whole. The answer's status then decides a value, a message and which windows close. That
 * decision is applied through the given installation's hooks and dialogs, so no window is reached
 * directly.
 */
#include "BusLettori.h"

#include "ProtocolloLettori.h"

namespace readers {

namespace {
StatoLettori& stato() {
    // Built on first use, so the bus and its times exist before any opening and are the same
    // object for every caller.
    static StatoLettori s;
    return s;
}
} // namespace

StatoLettori& statoLettori() {
    return stato();
}

void azzeraStatoLettori() {
    StatoLettori& s = stato();
    // The port is closed before the times are reset, so no open line is carried across the reset.
    s.bus.chiudi();
    s.tempi = TempiBus{};
}

std::optional<QString> apriBus(int porta) {
    return stato().bus.apri(devices::Dispositivo::Nessuno, porta, kImpostazioniBus);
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
    const devices::EsitoScambio esito =
        stato().bus.scambia(TramaLettore(payload), primaRisposta, estensione, rispostaCompleta);
    // A broken line, a refused answer or one past its length all give the empty text, like a
    // closed bus.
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
    // Any status other than S, D or C counts as usable, value 0.
    return {};
}

int VerificaRispostaLettore(const Impianto& impianto, const QByteArray& risposta) {
    const EsitoVerifica esito = esitoVerifica(risposta);
    const SchermoLettori& s = impianto.schermo;
    // The banner is closed before the wait window, and both before the box that waits for the
    // operator.
    if (esito.chiudeBanner)
        chiama(s.chiudiBanner);
    if (esito.chiudeAttesa)
        chiama(s.chiudiAttesa);
    if (!esito.messaggio.isEmpty())
        platform::msgBox(impianto.operatore, esito.messaggio, platform::Buttons::Ok, platform::Icon::Critical,
                         QStringLiteral("Messaggio"));
    return esito.valore;
}

} // namespace readers
