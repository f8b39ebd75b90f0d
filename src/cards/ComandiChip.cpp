#include "ComandiChip.h"

#include "CodiciCarta.h"
#include "GateChip.h"
#include "LineaBanco.h"
#include "ProtocolloGate.h"
#include "Titoli.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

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

void messaggio(const QString& testo, Icon icona, const QString& titolo) {
    platform::msgBox(testo, platform::Buttons::Ok, icona, titolo);
}

// Every way out after the frame: the progress window closed, the members' card shown, the
// command's message when it has one, the members' card enabled.
void fineComando(const QString& testo = {}, Icon icona = Icon::Information, const QString& titolo = {}) {
    schermo().chiudi();
    schermo().scheda();
    if (!testo.isEmpty())
        messaggio(testo, icona, titolo);
    schermo().abilita(true);
}

// The common frame up to the card query; false when the opening or the query failed (told, and the
// members' card given back).
bool inizioComando(const QString& testo, int passaggi) {
    schermo().abilita(false);
    schermo().avanzamento(testo);
    for (int i = 0; i < passaggi; ++i)
        platform::clock().processEvents();
    return ApriGate() && VerificaPresenzaCarta();
}

// The blank mark alone: the reads never present a password, so they never spend a try.
bool segnataVergine() {
    return leggiByte(0x060) == 0xFF;
}

std::array<int, 3> byteCreditoCarta() {
    return {leggiByte(0x0C6), leggiByte(0x0C7), leggiByte(0x0C8)};
}

struct Passo {
    std::function<bool()> esegui;
    QString messaggio;
};

// Each step only after the one before succeeded; the first failure ends the command with its
// message. True when every step succeeded.
bool eseguiPassi(const std::vector<Passo>& passi) {
    for (const Passo& p : passi) {
        if (!p.esegui()) {
            fineComando(p.messaggio, Icon::Critical, kErrore);
            return false;
        }
    }
    return true;
}

// The fields both lists write, in the order of the write.
std::vector<Passo> passiCampi(const SocioCarta& socio) {
    return {{ScriviIdentificatoreChip, kDatiNonAggiornati},
            {ScriviDataAbbonamentoChip, kDatiNonAggiornati},
            {[&socio] { return ScriviDataCertificatoChip(socio); }, kDatiNonAggiornati},
            {CancellaBloccoRiservatoChip, kDatiNonAggiornati},
            {ScriviPassaggiChip, kDatiNonAggiornati},
            {[&socio] { return ScriviNumeroCartaChip(socio); }, kDatiNonAggiornati},
            {ScriviGiorniFasceChip, kDatiNonAggiornati},
            {[&socio] { return ScriviCifreBadgeChip(socio); }, kDatiNonAggiornati}};
}

// The prepaid block as this site's PreparaBloccoPrepagato leaves it (0C0-0C5).
bool bloccoPrepagatoDelSito() {
    const CodiciCarta c = codiciRichiesti();
    const auto numero = byteCredito(*CalcolaNumeroID(codiceChipRichiesto()));
    const std::array<int, 6> atteso{c.campoFisso[0], c.campoFisso[1], c.campoFisso[2],
                                    (*numero)[0],    (*numero)[1],    (*numero)[2]};
    for (int i = 0; i < 6; ++i) {
        if (leggiByte(0x0C0 + i) != atteso[static_cast<std::size_t>(i)])
            return false;
    }
    return true;
}

void scriviVergine(const SocioCarta& socio) {
    // A card reset here keeps its credit bytes: the operator decides before anything is written.
    bool azzera = true;
    if (bloccoPrepagatoDelSito()) {
        const platform::Money credito = LeggiCreditoPrepagato();
        if (credito > platform::Money()) {
            const auto r =
                platform::msgBox(QStringLiteral("La carta contiene un credito prepagato di ") +
                                     credito.toString() + QStringLiteral(" euro. Mantenerlo sulla carta ?"),
                                 platform::Buttons::YesNo, Icon::Question, kAttenzione);
            azzera = r != platform::Answer::Yes;
        }
    }
    std::vector<Passo> passi{{CancellaCifreBadgeChip, kPredisporre}, {PreparaBloccoPrepagato, kPredisporre}};
    if (azzera)
        passi.push_back({AzzeraPrepagatoChip, kDatiNonAggiornati});
    for (Passo& p : passiCampi(socio))
        passi.push_back(std::move(p));
    passi.push_back({ScriviCodiceControlloCarta, kPasswordSbagliata});
    passi.push_back({ImpostaPasswordCarta, kPasswordSbagliata});
    passi.push_back({SegnaCartaInizializzata, kPredisporre});
    if (eseguiPassi(passi))
        fineComando(QStringLiteral("Aggiornamento effettuato."), Icon::Information, kMessaggio);
}

// Both checks run, in this order; each tells its own failure.
bool controlliCarta() {
    const bool controllo = VerificaCodiceControlloCarta();
    const bool password = PresentaPasswordCarta();
    return controllo && password;
}

void riscrivi(const SocioCarta& socio) {
    statoCarte().SessioneCarta = true;
    if (!controlliCarta()) {
        fineComando();
        return;
    }
    std::vector<Passo> passi;
    if (!VerificaIdentificatoreChip()) {
        const auto r = platform::msgBox(
            QStringLiteral("L'identificativo della carta e quello del programma sono diversi.") +
                QStringLiteral(" Premendo SI tutti i dati del prepagato eventualmente") +
                QStringLiteral(" presenti sulla carta verranno cancellati. Continuare ?"),
            platform::Buttons::YesNo, Icon::Critical, QStringLiteral("Attenzione !!"), 2);
        if (r != platform::Answer::Yes) {
            fineComando();
            return;
        }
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
    if (eseguiPassi(passi))
        fineComando(QStringLiteral("Aggiornamento effettuato."), Icon::Information, kMessaggio);
}

// A refused byte written without a message of its own (the caller tells the whole).
void scriviByteMuto(int addr, int valore) {
    ScriviByteChip(indirizzo(addr) + ConvertiByteHex(valore));
}

} // namespace

void ScritturaChip(const std::optional<SocioCarta>& socio) {
    if (!socio) {
        messaggio(QStringLiteral("L'archivio è vuoto"), Icon::Information, kMessaggio);
        return;
    }
    if (!verificaCodiceChip())
        return;
    try {
        if (!inizioComando(QStringLiteral("Scrittura della carta in corso"), 100))
            return;
        if (VerificaCartaVergine())
            scriviVergine(*socio);
        else
            riscrivi(*socio);
    } catch (const OperazioneInterrotta&) {
    }
}

void ResetChip() {
    if (!verificaCodiceChip())
        return;
    try {
        if (!inizioComando(QStringLiteral("Reset della carta in corso"), 100))
            return;
        if (VerificaCartaVergine()) {
            fineComando(QStringLiteral("La carta è vergine !!!"), Icon::Information, kAttenzione);
            return;
        }
        if (!PresentaPasswordCarta() || !VerificaCodiceControlloCarta()) {
            fineComando(QStringLiteral("Controllo password errato !!!   Impossibile resettare la carta"),
                        Icon::Critical, kAttenzione);
            return;
        }
        const QString errore = QStringLiteral("Errore nel resettare la carta !!!");
        const std::vector<Passo> passi{
            {RipristinaPasswordCarta, errore},     {CancellaIdentificatoreChip, errore},
            {CancellaDataAbbonamentoChip, errore}, {CancellaBloccoRiservatoChip, errore},
            {CancellaPassaggiChip, errore},        {CancellaNumeroCartaChip, errore},
            {CancellaGiorniFasceChip, errore},     {CancellaCifreBadgeChip, errore},
            {PreparaBloccoPrepagato, errore}};
        if (eseguiPassi(passi))
            fineComando(QStringLiteral("Reset effettuato !!!"), Icon::Information, kMessaggio);
    } catch (const OperazioneInterrotta&) {
    }
}

void LetturaChip(const std::function<void(const VistaCartaChip&)>& mostra,
                 const std::function<void()>& chiudi) {
    if (!verificaCodiceChip())
        return;
    try {
        if (!inizioComando(QStringLiteral("Lettura della carta in corso"), 100))
            return;
        if (segnataVergine()) {
            fineComando(kCartaVergine, Icon::Information, kMessaggio);
            return;
        }
        if (!VerificaIdentificatoreChip()) {
            fineComando(kAltroSito, Icon::Critical, kAttenzione);
            return;
        }
        VistaCartaChip v;
        v.numero = MostraNumeroCartaChip();
        v.dataAbbonamento = MostraDataAbbonamentoChip();
        v.dataCertificato = MostraDataCertificatoChip();
        v.passaggi = MostraPassaggiChip();
        v.giorni = MostraGiorniAbilitatiChip();
        v.fasce = MostraFasceOrarieChip();
        v.credito = MostraCreditoPrepagato();
        if (mostra)
            mostra(v);
        statoCarte().SessioneCarta = true;
        while (statoCarte().SessioneCarta) {
            platform::clock().processEvents();
            QThread::msleep(5);
        }
        if (chiudi)
            chiudi();
        fineComando();
    } catch (const OperazioneInterrotta&) {
    }
}

std::optional<LetturaBadge> LeggiCartaChip() {
    if (!verificaCodiceChip())
        return std::nullopt;
    try {
        if (!inizioComando(QStringLiteral("Lettura della carta in corso"), 1))
            return std::nullopt;
        if (segnataVergine()) {
            fineComando(kCartaVergine, Icon::Information, kMessaggio);
            return std::nullopt;
        }
        if (!VerificaIdentificatoreChip()) {
            fineComando(kAltroSito, Icon::Critical, kAttenzione);
            return std::nullopt;
        }
        LetturaBadge r;
        r.numero = valoreByteNumero(leggiByte(0x062)) * 100 + valoreByteNumero(leggiByte(0x063));
        r.credito = LeggiCreditoPrepagato();
        schermo().chiudi();
        return r;
    } catch (const OperazioneInterrotta&) {
        return std::nullopt;
    }
}

std::optional<int> CaricaPrepagatoChip(const std::optional<SocioCarta>& socio) {
    if (!socio) {
        messaggio(QStringLiteral("L'archivio anagrafico è vuoto."), Icon::Information, kMessaggio);
        return std::nullopt;
    }
    if (!verificaCodiceChip())
        return std::nullopt;
    try {
        if (!inizioComando(QStringLiteral("Lettura della carta in corso"), 0))
            return std::nullopt;
        if (VerificaCartaVergine()) {
            fineComando(kCartaVergine, Icon::Information, kMessaggio);
            return std::nullopt;
        }
        if (!VerificaIdentificatoreChip()) {
            fineComando(kAltroSito, Icon::Critical, QStringLiteral("Attenzione !!!"));
            return std::nullopt;
        }
        if (!VerificaProprietarioCarta(socio->NumeroBadge)) {
            fineComando(kAltroCliente, Icon::Information, kAttenzione);
            return std::nullopt;
        }
        schermo().scheda();
        int modo = 2;
        if (VerificaPrepagatoVuoto()) {
            schermo().chiudi();
            messaggio(QStringLiteral("La carta non contiene alcun dato riguardante il prepagato.\r"
                                     "     Ora il programma chiederà di inserire la password.   \r"
                                     "                Attenzione a non dimenticarla !!!         "),
                      Icon::Information, kAttenzione);
            modo = 1;
        } else if (leggiByte(0x0AB) == 0x00) {
            fineComando(QStringLiteral("Carta inutilizzabile per il prepagato !!!"), Icon::Critical, kErrore);
            return std::nullopt;
        } else {
            schermo().chiudi();
        }
        statoCarte().ModoPrepagato = modo;
        return modo;
    } catch (const OperazioneInterrotta&) {
        return std::nullopt;
    }
}

EsitoPin ConfermaPinChip(const QString& pin, int modo) {
    if (!pinValido(pin)) {
        messaggio(QStringLiteral("Il formato della password non è corretto !"), Icon::Exclamation,
                  kAttenzione);
        return EsitoPin::Resta;
    }
    try {
        const auto fallito = [](const QString& testo) {
            fineComando(testo, Icon::Critical, kErrore);
            return EsitoPin::Chiudi;
        };
        if (modo == 1) {
            statoCarte().SessioneCarta = true;
            schermo().avanzamento(QStringLiteral("Scrittura della carta in corso"));
            if (!controlliCarta())
                return EsitoPin::Resta;
            if (!ScriviPasswordPrepagato(pin))
                return fallito(QStringLiteral("Dati non aggiornati"));
            if (!ScriviTentativiPrepagato(0xFF))
                return fallito(kErroreScritturaCarta);
            schermo().chiudi();
            schermo().scheda();
            return EsitoPin::Ricarica;
        }
        schermo().avanzamento(QStringLiteral("Lettura della carta in corso"));
        if (VerificaPasswordPrepagato(pin)) {
            statoCarte().SessioneCarta = true;
            if (!controlliCarta())
                return EsitoPin::Resta;
            if (!ScriviTentativiPrepagato(0xFF))
                return fallito(kErroreScritturaCarta);
            schermo().chiudi();
            schermo().scheda();
            return EsitoPin::Ricarica;
        }
        const TentativoSbagliato t = dopoPinSbagliato(leggiByte(0x0AB));
        statoCarte().SessioneCarta = true;
        // A card that fails its check does not count the attempt.
        if (!controlliCarta())
            return EsitoPin::Resta;
        if (!ScriviTentativiPrepagato(t.nuovaMaschera))
            return fallito(kErroreScritturaCarta);
        schermo().chiudi();
        messaggio(QStringLiteral("Password sbagliata !!!\r") + t.testo, Icon::Exclamation, kAttenzione);
        if (t.nuovaMaschera == 0x00) {
            schermo().scheda();
            schermo().abilita(true);
            return EsitoPin::Chiudi;
        }
        return EsitoPin::RestaVuota;
    } catch (const OperazioneInterrotta&) {
        return EsitoPin::Chiudi;
    }
}

std::optional<platform::Money> CreditoCarta() {
    try {
        return LeggiCreditoPrepagato();
    } catch (const OperazioneInterrotta&) {
        return std::nullopt;
    }
}

EsitoRicarica RicaricaChip(const Ricarica& ricarica, const QSqlDatabase& db) {
    // A check that fails has given the members' card back; the form stays open over it.
    const auto resta = [] {
        schermo().abilita(false);
        return EsitoRicarica::Resta;
    };
    std::array<int, 3> prima{};
    platform::Money presente;
    try {
        schermo().avanzamento(QStringLiteral("Scrittura della carta in corso"));
        // The card may have been swapped since the PIN: the same checks again before the credit.
        if (!VerificaPresenzaCarta())
            return resta();
        if (segnataVergine()) {
            fineComando(kCartaVergine, Icon::Information, kMessaggio);
            return resta();
        }
        if (!VerificaIdentificatoreChip()) {
            fineComando(kAltroSito, Icon::Critical, QStringLiteral("Attenzione !!!"));
            return resta();
        }
        if (!VerificaProprietarioCarta(ricarica.NumeroCarta)) {
            fineComando(kAltroCliente, Icon::Information, kAttenzione);
            return resta();
        }
        statoCarte().SessioneCarta = true;
        if (!controlliCarta()) {
            fineComando();
            return resta();
        }
        prima = byteCreditoCarta();
        presente = platform::Money::fromCents(centesimiDaByte(prima));
    } catch (const OperazioneInterrotta&) {
        return resta();
    }
    const platform::Money somma = presente + ricarica.Importo;
    if (somma > kCreditoMassimo) {
        fineComando(QStringLiteral("Superata la soglia massima di denaro !!!"), Icon::Critical, kErrore);
        return resta();
    }

    // The row is kept only once the card holds the new credit; otherwise the card gets its former
    // bytes back, so card and table agree.
    bool registrato = false;
    QString motivo;
    try {
        platform::Transaction t(db);
        registraRicarica(db, ricarica);
        if (ScriviCreditoPrepagato(somma)) {
            t.commit();
            registrato = true;
        }
    } catch (const platform::DatabaseError& e) {
        motivo = e.description();
    } catch (const OperazioneInterrotta&) {
    }
    if (!registrato) {
        QString testo = QStringLiteral("Errore di scrittura sulla carta chip !!!");
        try {
            for (int i = 0; i < 3; ++i)
                scriviByteMuto(0x0C6 + i, prima[static_cast<std::size_t>(i)]);
            const platform::Money ora = LeggiCreditoPrepagato();
            if (ora != presente)
                testo += QStringLiteral("\rLa carta riporta un credito di ") + ora.toString() +
                         QStringLiteral(" euro.");
        } catch (const OperazioneInterrotta&) {
        }
        if (!motivo.isEmpty())
            testo += QStringLiteral("\r\r") + motivo;
        fineComando(testo, Icon::Critical, kAttenzione);
        return EsitoRicarica::Chiudi;
    }
    try {
        if (ImpostaPasswordCarta() && ScriviCodiceControlloCarta()) {
            fineComando(QStringLiteral("Importo registrato."), Icon::Information, kAttenzione);
            return EsitoRicarica::Chiudi;
        }
    } catch (const OperazioneInterrotta&) {
        return EsitoRicarica::Chiudi;
    }
    schermo().chiudi();
    schermo().scheda();
    messaggio(QStringLiteral("Importo registrato."), Icon::Information, kAttenzione);
    messaggio(QStringLiteral("Aggiornamento della password sbagliato"), Icon::Critical, kErrore);
    schermo().abilita(true);
    return EsitoRicarica::Chiudi;
}

} // namespace cards
