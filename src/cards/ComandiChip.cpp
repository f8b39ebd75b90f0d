/*
 * Runs the desk's card commands: writing a member's card, resetting it, reading it for display or
 * for its number and credit, opening the prepaid, confirming its PIN and recharging. Most commands
 * share one frame: the members' card disabled and a progress window shown (inizioComando), gate
 * opened and card queried, then a list of Passo steps run in order by eseguiPassi until the first
 * failure, and most exits go through fineComando to give the members' card back. The prepaid runs
 * in three calls: CaricaPrepagatoChip chooses mode 1 (no prepaid data, a new PIN) or 2 and stores
 * it in banco.stato.ModoPrepagato, ConfermaPinChip takes the PIN for that mode, and RicaricaChip
 * writes the credit. Each public command catches OperazioneInterrotta and returns quietly.
 */
#include "ComandiChip.h"

#include "CodiciCarta.h"
#include "GateChip.h"
#include "ProtocolloGate.h"
#include "RicaricheSospese.h"
#include "Titoli.h"
#include "platform/Clock.h"
#include "platform/Database.h"

#include <QThread>
#include <vector>

namespace cards {

namespace {

using platform::Icon;

const QString kPredisporre = QStringLiteral("Errore nel predisposrre la carta la carta !!!");
const QString kDatiNonAggiornati = QStringLiteral("Dati non aggiornati.");
const QString kPasswordSbagliata = QStringLiteral("Aggiornamento della password sbagliato.");
const QString kCartaVergine = QStringLiteral("Carta vergine !!!");
const QString kAltroSito = QStringLiteral("L'identificatore della carta è diverso da quello del programma");
const QString kAltroCliente = QStringLiteral("La carta appartiene ad un altro cliente.");
const QString kErroreScritturaCarta = QStringLiteral("Errore di scrittura carta !!!");

void messaggio(const Banco& banco, const QString& testo, Icon icona, const QString& titolo) {
    banco.messaggio(testo, icona, titolo);
}

// Every way out after the frame: the progress window closed, the members' card shown, the
// command's message when it has one, the members' card enabled.
void fineComando(const Banco& banco, const QString& testo = {}, Icon icona = Icon::Information,
                 const QString& titolo = {}) {
    // Progress window first, then the members' card, then the message, and enabling last, so the
    // operator cannot act on the card while the message is open.
    banco.schermo.chiudi();
    banco.schermo.scheda();
    if (!testo.isEmpty())
        messaggio(banco, testo, icona, titolo);
    banco.schermo.abilita(true);
}

// The common frame up to the card query; false when the opening or the query failed (told, and the
// members' card given back).
bool inizioComando(const Banco& banco, const QString& testo, int passaggi) {
    // Disabled before anything else, so the members' card cannot be used while the card is being
    // handled.
    banco.schermo.abilita(false);
    banco.schermo.avanzamento(testo);
    // Event passes so the progress window can paint: 100 for write, reset and read, 1 for
    // LeggiCartaChip, 0 for CaricaPrepagatoChip.
    for (int i = 0; i < passaggi; ++i)
        platform::clock().processEvents();
    // The && short-circuits: the card is queried only once the gate has opened.
    return ApriGate(banco) && VerificaPresenzaCarta(banco);
}

// The blank mark alone: the reads never present a password, so they never spend a try.
bool segnataVergine(const Banco& banco) {
    return leggiByte(banco, 0x060) == 0xFF;
}

// The credit's three bytes, big-endian, as centesimiDaByte reads them: 00 01 F4 is 500 cents.
std::array<int, 3> byteCreditoCarta(const Banco& banco) {
    return {leggiByte(banco, 0x0C6), leggiByte(banco, 0x0C7), leggiByte(banco, 0x0C8)};
}

// A card step and the text shown, as a critical error, when it returns false.
struct Passo {
    std::function<bool(const Banco&)> esegui;
    QString messaggio;
};

// Each step only after the one before succeeded; the first failure ends the command with its
// message. True when every step succeeded.
bool eseguiPassi(const Banco& banco, const std::vector<Passo>& passi) {
    for (const Passo& p : passi) {
        if (!p.esegui(banco)) {
            fineComando(banco, p.messaggio, Icon::Critical, kErrore);
            return false;
        }
    }
    return true;
}

// The fields both lists write, in the order of the write.
std::vector<Passo> passiCampi(const SocioCarta& socio) {
    // The lambdas hold socio by reference, so the list must be run while the caller's SocioCarta
    // still exists, as both callers do within the same call.
    return {{ScriviIdentificatoreChip, kDatiNonAggiornati},
            {ScriviDataAbbonamentoChip, kDatiNonAggiornati},
            {[&socio](const Banco& b) { return ScriviDataCertificatoChip(b, socio); }, kDatiNonAggiornati},
            {CancellaBloccoRiservatoChip, kDatiNonAggiornati},
            {ScriviPassaggiChip, kDatiNonAggiornati},
            {[&socio](const Banco& b) { return ScriviNumeroCartaChip(b, socio); }, kDatiNonAggiornati},
            {ScriviGiorniFasceChip, kDatiNonAggiornati},
            {[&socio](const Banco& b) { return ScriviCifreBadgeChip(b, socio); }, kDatiNonAggiornati}};
}

// The prepaid block as this site's PreparaBloccoPrepagato leaves it (0C0-0C5).
bool bloccoPrepagatoDelSito(const Banco& banco) {
    const CodiciCarta c = codiciRichiesti(banco);
    // The site number as three credit-style bytes: site code "2143" gives 0x1234 and so 00 12 34;
    // a quint16 always fits 24 bits, so byteCredito has a value. The dereference of
    // CalcolaNumeroID rests on the settings' code being four hex digits.
    const auto numero = byteCredito(*CalcolaNumeroID(codiceChipRichiesto(banco)));
    const std::array<int, 6> atteso{c.campoFisso[0], c.campoFisso[1], c.campoFisso[2],
                                    (*numero)[0],    (*numero)[1],    (*numero)[2]};
    // Any byte that differs means the block is not this site's (another site's card, or one never
    // prepared), and no credit is offered to keep.
    for (int i = 0; i < 6; ++i) {
        if (leggiByte(banco, 0x0C0 + i) != atteso[static_cast<std::size_t>(i)])
            return false;
    }
    return true;
}

void scriviVergine(const Banco& banco, const SocioCarta& socio) {
    // A card reset here keeps its credit bytes: the operator decides before anything is written.
    bool azzera = true;
    if (bloccoPrepagatoDelSito(banco)) {
        const platform::Money credito = LeggiCreditoPrepagato(banco);
        // A zero credit asks nothing and is cleared with the rest.
        if (credito > platform::Money()) {
            const auto r =
                platform::msgBox(banco.operatore,
                                 QStringLiteral("La carta contiene un credito prepagato di ") +
                                     credito.toString() + QStringLiteral(" euro. Mantenerlo sulla carta ?"),
                                 platform::Buttons::YesNo, Icon::Question, kAttenzione);
            azzera = r != platform::Answer::Yes;
        }
    }
    // Badge digits cleared and prepaid block prepared first, then the credit cleared when chosen,
    // the fields, the control code and the password, with the initialised mark last.
    std::vector<Passo> passi{{CancellaCifreBadgeChip, kPredisporre}, {PreparaBloccoPrepagato, kPredisporre}};
    if (azzera)
        passi.push_back({AzzeraPrepagatoChip, kDatiNonAggiornati});
    for (Passo& p : passiCampi(socio))
        passi.push_back(std::move(p));
    passi.push_back({ScriviCodiceControlloCarta, kPasswordSbagliata});
    passi.push_back({ImpostaPasswordCarta, kPasswordSbagliata});
    passi.push_back({SegnaCartaInizializzata, kPredisporre});
    if (eseguiPassi(banco, passi))
        fineComando(banco, QStringLiteral("Aggiornamento effettuato."), Icon::Information, kMessaggio);
}

// Both checks run, in this order; each tells its own failure.
bool controlliCarta(const Banco& banco) {
    const bool controllo = VerificaCodiceControlloCarta(banco);
    const bool password = PresentaPasswordCarta(banco);
    return controllo && password;
}

void riscrivi(const Banco& banco, const SocioCarta& socio) {
    // Set before the card's checks, as in ConfermaPinChip and RicaricaChip; LetturaChip waits on
    // this same flag.
    banco.stato.SessioneCarta = true;
    if (!controlliCarta(banco)) {
        fineComando(banco);
        return;
    }
    std::vector<Passo> passi;
    // A card of another site is written only when the operator confirms, and its prepaid credit is
    // then cleared before anything else.
    if (!VerificaIdentificatoreChip(banco)) {
        const auto r = platform::msgBox(
            banco.operatore,
            QStringLiteral("L'identificativo della carta e quello del programma sono diversi.") +
                QStringLiteral(" Premendo SI tutti i dati del prepagato eventualmente") +
                QStringLiteral(" presenti sulla carta verranno cancellati. Continuare ?"),
            platform::Buttons::YesNo, Icon::Critical, QStringLiteral("Attenzione !!"), 2);
        if (r != platform::Answer::Yes) {
            fineComando(banco);
            return;
        }
        // Added ahead of the reset step, so the credit is cleared first.
        passi.push_back({AzzeraPrepagatoChip, kDatiNonAggiornati});
    }
    // Blank again first, then the fields, then the codes and the mark: a card stopped on the way
    // tests blank (or, stopped before the last mark, presents its new password) and is written again.
    passi.push_back({RipristinaPasswordCarta, kPasswordSbagliata});
    for (Passo& p : passiCampi(socio))
        passi.push_back(std::move(p));
    passi.push_back({ScriviCodiceControlloCarta, kPasswordSbagliata});
    passi.push_back({ImpostaPasswordCarta, kPasswordSbagliata});
    passi.push_back({SegnaCartaInizializzata, kDatiNonAggiornati});
    if (eseguiPassi(banco, passi))
        fineComando(banco, QStringLiteral("Aggiornamento effettuato."), Icon::Information, kMessaggio);
}

// A refused byte written without a message of its own (the caller tells the whole).
void scriviByteMuto(const Banco& banco, int addr, int valore) {
    // The write's result is ignored; the caller judges by reading the credit back afterwards.
    ScriviByteChip(banco, indirizzo(addr) + ConvertiByteHex(valore));
}

// The recharges of the card left in suspense, settled by the credit it holds: each one's row added
// or not, its record deleted, its outcome told. False when the command has ended on a database
// failure (told); a card that does not answer ends it (OperazioneInterrotta).
bool sistemaRicaricheSospese(const Banco& banco, const QString& numeroCarta, const QSqlDatabase& db) {
    try {
        const std::vector<RicaricaSospesa> sospese = ricaricheSospeseCarta(db, numeroCarta);
        // No recharges left in suspense: the card is not read at all.
        if (sospese.empty())
            return true;
        // The credit is read once, before any record is handled, so every recharge is judged
        // against the same credit.
        const platform::Money credito = LeggiCreditoPrepagato(banco);
        for (const RicaricaSospesa& r : sospese) {
            const EsitoSospesa esito = esitoRicaricaSospesa(r, credito);
            if (esito.registra)
                registraRicaricaSospesa(db, r);
            else
                cancellaRicaricaSospesa(db, r.Id);
            messaggio(banco, esito.testo, esito.icona, kAttenzione);
        }
        return true;
    } catch (const platform::DatabaseError& e) {
        fineComando(banco,
                    QStringLiteral("Impossibile controllare la ricarica rimasta in sospeso.\r\r") +
                        e.description(),
                    Icon::Critical, kErrore);
        return false;
    }
}

} // namespace

void ScritturaChip(const Banco& banco, const std::optional<SocioCarta>& socio) {
    // No member: only a message, and no frame was opened, so the members' card is left as it was.
    if (!socio) {
        messaggio(banco, QStringLiteral("L'archivio è vuoto"), Icon::Information, kMessaggio);
        return;
    }
    if (!verificaCodiceChip(banco))
        return;
    try {
        if (!inizioComando(banco, QStringLiteral("Scrittura della carta in corso"), 100))
            return;
        // A blank card gets the full preparation; any other card goes to riscrivi, which needs its
        // control code and password to pass first.
        if (VerificaCartaVergine(banco))
            scriviVergine(banco, *socio);
        else
            riscrivi(banco, *socio);
    } catch (const OperazioneInterrotta&) {
    }
}

void ResetChip(const Banco& banco) {
    if (!verificaCodiceChip(banco))
        return;
    try {
        if (!inizioComando(banco, QStringLiteral("Reset della carta in corso"), 100))
            return;
        if (VerificaCartaVergine(banco)) {
            fineComando(banco, QStringLiteral("La carta è vergine !!!"), Icon::Information, kAttenzione);
            return;
        }
        // The && short-circuits: the control code is checked only after the password passes,
        // unlike controlliCarta, which runs both.
        if (!PresentaPasswordCarta(banco) || !VerificaCodiceControlloCarta(banco)) {
            fineComando(banco,
                        QStringLiteral("Controllo password errato !!!   Impossibile resettare la carta"),
                        Icon::Critical, kAttenzione);
            return;
        }
        const QString errore = QStringLiteral("Errore nel resettare la carta !!!");
        // The password goes back to its reset form first, then the fields are cleared, with
        // PreparaBloccoPrepagato last; no initialised mark is written.
        const std::vector<Passo> passi{
            {RipristinaPasswordCarta, errore},     {CancellaIdentificatoreChip, errore},
            {CancellaDataAbbonamentoChip, errore}, {CancellaBloccoRiservatoChip, errore},
            {CancellaPassaggiChip, errore},        {CancellaNumeroCartaChip, errore},
            {CancellaGiorniFasceChip, errore},     {CancellaCifreBadgeChip, errore},
            {PreparaBloccoPrepagato, errore}};
        if (eseguiPassi(banco, passi))
            fineComando(banco, QStringLiteral("Reset effettuato !!!"), Icon::Information, kMessaggio);
    } catch (const OperazioneInterrotta&) {
    }
}

void LetturaChip(const Banco& banco, const std::function<bool(const VistaCartaChip&)>& mostra,
                 const std::function<void()>& chiudi) {
    if (!verificaCodiceChip(banco))
        return;
    try {
        if (!inizioComando(banco, QStringLiteral("Lettura della carta in corso"), 100))
            return;
        // Blank is tested before the site, so a blank card's identifier is never checked.
        if (segnataVergine(banco)) {
            fineComando(banco, kCartaVergine, Icon::Information, kMessaggio);
            return;
        }
        if (!VerificaIdentificatoreChip(banco)) {
            fineComando(banco, kAltroSito, Icon::Critical, kAttenzione);
            return;
        }
        VistaCartaChip v;
        v.numero = MostraNumeroCartaChip(banco);
        v.dataAbbonamento = MostraDataAbbonamentoChip(banco);
        v.dataCertificato = MostraDataCertificatoChip(banco);
        v.passaggi = MostraPassaggiChip(banco);
        v.giorni = MostraGiorniAbilitatiChip(banco);
        v.fasce = MostraFasceOrarieChip(banco);
        v.credito = MostraCreditoPrepagato(banco);
        // The view, modal, takes the operator's "Ok" meanwhile; a view that could not be shown has
        // nothing to wait for.
        if (mostra && mostra(v)) {
            banco.stato.SessioneCarta = true;
            // Polls every 5 ms while pumping the modal window's events; the loop ends only when
            // SessioneCarta is cleared, which no code in this file does.
            while (banco.stato.SessioneCarta) {
                platform::processModalWindowEvents();
                QThread::msleep(5);
            }
        }
        // Called whether or not the view was shown.
        if (chiudi)
            chiudi();
        fineComando(banco);
    } catch (const OperazioneInterrotta&) {
    }
}

std::optional<LetturaBadge> LeggiCartaChip(const Banco& banco) {
    if (!verificaCodiceChip(banco))
        return std::nullopt;
    try {
        if (!inizioComando(banco, QStringLiteral("Lettura della carta in corso"), 1))
            return std::nullopt;
        if (segnataVergine(banco)) {
            fineComando(banco, kCartaVergine, Icon::Information, kMessaggio);
            return std::nullopt;
        }
        if (!VerificaIdentificatoreChip(banco)) {
            fineComando(banco, kAltroSito, Icon::Critical, kAttenzione);
            return std::nullopt;
        }
        LetturaBadge r;
        // Byte 062 gives the hundreds and 063 the units, each through valoreByteNumero: values 12
        // and 34 give number 1234.
        r.numero =
            valoreByteNumero(leggiByte(banco, 0x062)) * 100 + valoreByteNumero(leggiByte(banco, 0x063));
        r.credito = LeggiCreditoPrepagato(banco);
        // Only the progress window closes; the members' card stays disabled as inizioComando left
        // it, with no fineComando on success.
        banco.schermo.chiudi();
        return r;
    } catch (const OperazioneInterrotta&) {
        return std::nullopt;
    }
}

std::optional<int> CaricaPrepagatoChip(const Banco& banco, const std::optional<SocioCarta>& socio,
                                       const QSqlDatabase& db) {
    if (!socio) {
        messaggio(banco, QStringLiteral("L'archivio anagrafico è vuoto."), Icon::Information, kMessaggio);
        return std::nullopt;
    }
    if (!verificaCodiceChip(banco))
        return std::nullopt;
    try {
        if (!inizioComando(banco, QStringLiteral("Lettura della carta in corso"), 0))
            return std::nullopt;
        if (VerificaCartaVergine(banco)) {
            fineComando(banco, kCartaVergine, Icon::Information, kMessaggio);
            return std::nullopt;
        }
        if (!VerificaIdentificatoreChip(banco)) {
            fineComando(banco, kAltroSito, Icon::Critical, QStringLiteral("Attenzione !!!"));
            return std::nullopt;
        }
        // The card must carry this member's badge number before any suspended recharge or PIN is
        // handled.
        if (!VerificaProprietarioCarta(banco, socio->NumeroBadge)) {
            fineComando(banco, kAltroCliente, Icon::Information, kAttenzione);
            return std::nullopt;
        }
        // Suspended recharges are settled before the mode is chosen, so the PIN step sees the
        // credit they left.
        if (!sistemaRicaricheSospese(banco, socio->NumeroBadge, db))
            return std::nullopt;
        banco.schermo.scheda();
        // Mode 2: the prepaid is there and its PIN is checked.
        int modo = 2;
        // No prepaid data: mode 1, where the PIN typed next is written as the card's new PIN.
        if (VerificaPrepagatoVuoto(banco)) {
            banco.schermo.chiudi();
            messaggio(banco,
                      QStringLiteral("La carta non contiene alcun dato riguardante il prepagato.\r"
                                     "     Ora il programma chiederà di inserire la password.   \r"
                                     "                Attenzione a non dimenticarla !!!         "),
                      Icon::Information, kAttenzione);
            modo = 1;
        } else if (leggiByte(banco, 0x0AB) == 0x00) {
            fineComando(banco, QStringLiteral("Carta inutilizzabile per il prepagato !!!"), Icon::Critical,
                        kErrore);
            return std::nullopt;
        } else {
            banco.schermo.chiudi();
        }
        // Kept in the session as well as returned; ConfermaPinChip gets the mode as its argument.
        banco.stato.ModoPrepagato = modo;
        return modo;
    } catch (const OperazioneInterrotta&) {
        return std::nullopt;
    }
}

EsitoPin ConfermaPinChip(const Banco& banco, const QString& pin, int modo) {
    // A badly formed PIN keeps the form open without touching the card.
    if (!pinValido(pin)) {
        messaggio(banco, QStringLiteral("Il formato della password non è corretto !"), Icon::Exclamation,
                  kAttenzione);
        return EsitoPin::Resta;
    }
    try {
        // Ends the command with the text and closes the form.
        const auto fallito = [&banco](const QString& testo) {
            fineComando(banco, testo, Icon::Critical, kErrore);
            return EsitoPin::Chiudi;
        };
        // Mode 1: after the card's checks, the new PIN is written and the tries set back to FF.
        if (modo == 1) {
            banco.stato.SessioneCarta = true;
            banco.schermo.avanzamento(QStringLiteral("Scrittura della carta in corso"));
            if (!controlliCarta(banco))
                return EsitoPin::Resta;
            if (!ScriviPasswordPrepagato(banco, pin))
                return fallito(QStringLiteral("Dati non aggiornati"));
            if (!ScriviTentativiPrepagato(banco, 0xFF))
                return fallito(kErroreScritturaCarta);
            banco.schermo.chiudi();
            banco.schermo.scheda();
            return EsitoPin::Ricarica;
        }
        banco.schermo.avanzamento(QStringLiteral("Lettura della carta in corso"));
        // Right PIN: the tries go back to FF, so earlier wrong tries are forgotten.
        if (VerificaPasswordPrepagato(banco, pin)) {
            banco.stato.SessioneCarta = true;
            if (!controlliCarta(banco))
                return EsitoPin::Resta;
            if (!ScriviTentativiPrepagato(banco, 0xFF))
                return fallito(kErroreScritturaCarta);
            banco.schermo.chiudi();
            banco.schermo.scheda();
            return EsitoPin::Ricarica;
        }
        // The new mask and its text come from the card's mask as read before the checks.
        const TentativoSbagliato t = dopoPinSbagliato(leggiByte(banco, 0x0AB));
        banco.stato.SessioneCarta = true;
        // A card that fails its check does not count the attempt.
        if (!controlliCarta(banco))
            return EsitoPin::Resta;
        if (!ScriviTentativiPrepagato(banco, t.nuovaMaschera))
            return fallito(kErroreScritturaCarta);
        banco.schermo.chiudi();
        messaggio(banco, QStringLiteral("Password sbagliata !!!\r") + t.testo, Icon::Exclamation,
                  kAttenzione);
        // A 00 mask ends the prepaid: the members' card comes back and the form closes; otherwise
        // the form stays, emptied, for another try.
        if (t.nuovaMaschera == 0x00) {
            banco.schermo.scheda();
            banco.schermo.abilita(true);
            return EsitoPin::Chiudi;
        }
        return EsitoPin::RestaVuota;
    } catch (const OperazioneInterrotta&) {
        return EsitoPin::Chiudi;
    }
}

// No frame and no message: just the credit, or nothing when the card does not answer.
std::optional<platform::Money> CreditoCarta(const Banco& banco) {
    try {
        return LeggiCreditoPrepagato(banco);
    } catch (const OperazioneInterrotta&) {
        return std::nullopt;
    }
}

EsitoRicarica RicaricaChip(const Banco& banco, const Ricarica& ricarica, const QSqlDatabase& db) {
    // A check that fails has given the members' card back; the form stays open over it.
    const auto resta = [&banco] {
        banco.schermo.abilita(false);
        return EsitoRicarica::Resta;
    };
    // Kept outside the try so the failure path can write these bytes back.
    std::array<int, 3> prima{};
    platform::Money presente;
    try {
        banco.schermo.avanzamento(QStringLiteral("Scrittura della carta in corso"));
        // The card may have been swapped since the PIN: the same checks again before the credit.
        if (!VerificaPresenzaCarta(banco))
            return resta();
        if (segnataVergine(banco)) {
            fineComando(banco, kCartaVergine, Icon::Information, kMessaggio);
            return resta();
        }
        if (!VerificaIdentificatoreChip(banco)) {
            fineComando(banco, kAltroSito, Icon::Critical, QStringLiteral("Attenzione !!!"));
            return resta();
        }
        if (!VerificaProprietarioCarta(banco, ricarica.NumeroCarta)) {
            fineComando(banco, kAltroCliente, Icon::Information, kAttenzione);
            return resta();
        }
        banco.stato.SessioneCarta = true;
        if (!controlliCarta(banco)) {
            fineComando(banco);
            return resta();
        }
        // Read once: the base of the new credit and the bytes put back if the write fails.
        prima = byteCreditoCarta(banco);
        // Bytes 00 01 F4 give 500 cents, so 5.00 is present.
        presente = platform::Money::fromCents(centesimiDaByte(prima));
    } catch (const OperazioneInterrotta&) {
        return resta();
    }
    const platform::Money somma = presente + ricarica.Importo;
    // A present 5.00 plus a 20.00 recharge is 25.00, checked before anything is committed or
    // written.
    if (somma > kCreditoMassimo) {
        fineComando(banco, QStringLiteral("Superata la soglia massima di denaro !!!"), Icon::Critical,
                    kErrore);
        return resta();
    }

    // The recharge is committed on its own before the card is written, so a program ending at any
    // point of the write leaves it for the card's next "Carica prepagato". The row is added only
    // once the card holds the new credit; otherwise the card gets its former bytes back, so card
    // and table agree, and the record goes once the former credit reads back.
    RicaricaSospesa sospesa;
    sospesa.riga = ricarica;
    sospesa.bytePrima = prima;
    sospesa.creditoNuovo = somma;
    try {
        // A database failure here comes before any card write, so the card keeps its credit and
        // the form closes.
        sospesa.Id = apriRicaricaSospesa(db, sospesa);
    } catch (const platform::DatabaseError& e) {
        fineComando(banco,
                    QStringLiteral("Importo non registrato: la carta non è stata modificata.\r\r") +
                        e.description(),
                    Icon::Critical, kAttenzione);
        return EsitoRicarica::Chiudi;
    }
    bool registrato = false;
    QString motivo;
    try {
        // The row is added only after the card reports the new credit; a database failure in
        // registraRicaricaSospesa after that write also goes to the restoring path.
        if (ScriviCreditoPrepagato(banco, somma)) {
            registraRicaricaSospesa(db, sospesa);
            registrato = true;
        }
    } catch (const platform::DatabaseError& e) {
        motivo = e.description();
    } catch (const OperazioneInterrotta&) {
    }
    if (!registrato) {
        QString testo = QStringLiteral("Errore di scrittura sulla carta chip !!!");
        bool ripristinata = false;
        try {
            // The three bytes go back one by one without checking each write; the credit read back
            // afterwards decides.
            for (int i = 0; i < 3; ++i)
                scriviByteMuto(banco, 0x0C6 + i, prima[static_cast<std::size_t>(i)]);
            const platform::Money ora = LeggiCreditoPrepagato(banco);
            // Restored only when the credit read back equals the one read before the recharge.
            ripristinata = ora == presente;
            if (!ripristinata)
                testo += QStringLiteral("\rLa carta riporta un credito di ") + ora.toString() +
                         QStringLiteral(" euro.");
        } catch (const OperazioneInterrotta&) {
        }
        if (ripristinata) {
            try {
                // The record goes only once the card holds its former credit again.
                cancellaRicaricaSospesa(db, sospesa.Id);
            } catch (const platform::DatabaseError&) {
                // Kept: the next "Carica prepagato" finds the former credit and deletes it.
            }
        } else {
            // Credit not confirmed as restored: the record stays for sistemaRicaricheSospese at
            // the card's next "Carica prepagato".
            testo += QStringLiteral(
                "\rLa ricarica sarà controllata al prossimo \"Carica prepagato\" di questa carta.");
        }
        if (!motivo.isEmpty())
            testo += QStringLiteral("\r\r") + motivo;
        fineComando(banco, testo, Icon::Critical, kAttenzione);
        return EsitoRicarica::Chiudi;
    }
    try {
        // The credit is already registered; the password, then (short-circuit) the control code,
        // are rewritten after it.
        if (ImpostaPasswordCarta(banco) && ScriviCodiceControlloCarta(banco)) {
            fineComando(banco, QStringLiteral("Importo registrato."), Icon::Information, kAttenzione);
            return EsitoRicarica::Chiudi;
        }
    } catch (const OperazioneInterrotta&) {
        // Interrupted here: the recharge is registered, and this path adds no message.
        return EsitoRicarica::Chiudi;
    }
    // Both messages are shown: the amount is registered even though the password update failed.
    banco.schermo.chiudi();
    banco.schermo.scheda();
    messaggio(banco, QStringLiteral("Importo registrato."), Icon::Information, kAttenzione);
    messaggio(banco, QStringLiteral("Aggiornamento della password sbagliato"), Icon::Critical, kErrore);
    banco.schermo.abilita(true);
    return EsitoRicarica::Chiudi;
}

} // namespace cards
