/*
 * Talks to the desk chip-card reader over the shared desk line. scambiaGate frames each command,
 * picks the first-answer wait and lets rispostaCompleta end the collection. InviaComandoGate turns
 * a failed line or an overlong reply into the "does not respond" end and OperazioneInterrotta; a
 * refused or invalid reply just comes back empty. ApriGate, the card query and the byte read and
 * write all go through it.
 */
#include "GateChip.h"

#include "ProtocolloGate.h"
#include "common/Settings.h"

namespace cards {

namespace {

const QString kNonRisponde = QStringLiteral("La periferica non risponde");

// The exchange itself; `guasto` tells a failed line from a silent reader.
QByteArray scambiaGate(const Banco& banco, const QString& comando, EsitoScambio* esitoPieno) {
    const QByteArray trama = TramaGate(comando);
    const TempiLinea& t = banco.stato.tempi;
    // Commands for which attesaLunga holds get primaRispostaLunga, the rest get
    // primaRispostaBreve; each chunk then extends the wait by estensioneGate.
    const int prima = attesaLunga(comando) ? t.primaRispostaLunga : t.primaRispostaBreve;
    EsitoScambio esito = banco.stato.linea.scambia(trama, prima, t.estensioneGate, rispostaCompleta);
    if (esitoPieno)
        *esitoPieno = esito;
    if (esito.guasto || esito.rifiutato || esito.troppoLunga || !rispostaValida(esito.dati))
        return {};
    return esito.dati;
}

// Two carriage returns separate the standard text from the system's description, when there is
// one.
[[noreturn]] void nonRisponde(const Banco& banco, const QString& descrizione = {}) {
    QString testo = kNonRisponde;
    if (!descrizione.isEmpty())
        testo += QStringLiteral("\r\r") + descrizione;
    fineConErrore(banco, testo, true, QStringLiteral("Attenzione"));
    throw OperazioneInterrotta();
}

} // namespace

QByteArray InviaComandoGate(const Banco& banco, const QString& comando) {
    EsitoScambio esito;
    const QByteArray risposta = scambiaGate(banco, comando, &esito);
    if (esito.guasto || esito.troppoLunga)
        nonRisponde(banco, esito.descrizione);
    return risposta;
}

bool ApriGate(const Banco& banco) {
    LineaBanco& linea = banco.stato.linea;
    const int numero = banco.impostazioni.Seriale;
    // The line is opened at 4800 first. The search below then sets each speed of kVelocita in
    // turn, from 1200 upward, and stops at the first speed that gets an accepted reply to Q.
    if (const auto errore = linea.apri(Dispositivo::Gate, numero, impostazioniVelocita(4800))) {
        linea.porta().close();
        fineConErrore(
            banco, QStringLiteral("Gate su COM %1.  Porta non funzionante.\r\r%2").arg(numero).arg(*errore),
            false, QStringLiteral("Errore"), true);
        return false;
    }
    for (const int baud : kVelocita) {
        // A line that fails during a probe counts as a probe without an answer.
        if (!linea.impostaVelocita(baud))
            continue;
        if (!scambiaGate(banco, QStringLiteral("Q"), nullptr).isEmpty())
            return true;
    }
    fineConErrore(banco, QStringLiteral("Ci sono dei problemi di comunicazione con il gate"), true,
                  QStringLiteral("Attenzione"));
    return false;
}

bool VerificaPresenzaCarta(const Banco& banco) {
    // TipoCarta is reset first, so every false return leaves it at 0. The bytes from position 1
    // decide: a reply with RC2 at positions 1 to 3 gives type 2, and an empty or unmatched reply
    // gives the "does not respond" message.
    banco.stato.TipoCarta = 0;
    const QByteArray r = InviaComandoGate(banco, QStringLiteral("Q"));
    QString messaggio;
    if (r.size() >= 2 && r[1] == 'N')
        messaggio = QStringLiteral("Non è presente la carta nel lettore");
    else if (r.mid(1, 3) == "RCE")
        messaggio = QStringLiteral("Carta non riconosciuta o inserita in modo sbagliato");
    else if (r.mid(1, 3) == "RC1")
        banco.stato.TipoCarta = 1;
    else if (r.mid(1, 3) == "RC2")
        banco.stato.TipoCarta = 2;
    else
        messaggio = kNonRisponde;
    if (banco.stato.TipoCarta != 0)
        return true;
    fineConErrore(banco, messaggio, true, QStringLiteral("Attenzione"));
    return false;
}

int LeggiByteChip(const Banco& banco, const QString& indirizzo) {
    const auto valore = byteDaRisposta(InviaComandoGate(banco, indirizzo + QLatin1Char('E')));
    if (!valore)
        nonRisponde(banco);
    return *valore;
}

int leggiByte(const Banco& banco, int addr) {
    return LeggiByteChip(banco, indirizzo(addr));
}

bool ScriviByteChip(const Banco& banco, const QString& comando) {
    const QByteArray r = InviaComandoGate(banco, comando + QLatin1Char('F'));
    return r.size() >= 2 && r[1] == 'Y';
}

} // namespace cards
