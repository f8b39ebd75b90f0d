#include "Magnetica.h"

#include "LineaBanco.h"
#include "Titoli.h"
#include "common/Settings.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QElapsedTimer>

namespace cards {

namespace {

constexpr char ESC = 27;
constexpr char FS = 28;

// ESC and one more byte.
QByteArray esc(char c) {
    QByteArray b(1, ESC);
    b += c;
    return b;
}

// The end every operation shares: the progress window closed, the card enabled and shown.
void fineComune() {
    schermo().chiudi();
    schermo().abilita(true);
    schermo().scheda();
}

// The common start: the progress window up with its first text, the card disabled, the device
// opened; false when the opening failed (which has given the card back already).
bool inizio(const QString& primoTesto, bool (*apri)()) {
    schermo().avanzamento(primoTesto);
    for (int i = 0; i < 100; ++i)
        platform::clock().processEvents();
    schermo().abilita(false);
    return apri();
}

// Both devices end a reply with LF; without one the time decides. A failed line, or a device that
// sends more than any reply holds, ends the operation.
QByteArray scambio(const QByteArray& uscita, int millisecondi) {
    const auto fineRiga = [](const QByteArray& r) { return r.endsWith('\n'); };
    EsitoScambio e =
        lineaBanco().scambia(uscita, millisecondi, statoCarte().tempi.estensioneMagnetica, fineRiga);
    if (e.guasto || e.troppoLunga) {
        QString testo = QStringLiteral("La periferica non risponde");
        if (e.guasto)
            testo += QStringLiteral("\r\r") + e.descrizione;
        fineConErrore(testo, true, QStringLiteral("Attenzione"));
        throw OperazioneInterrotta();
    }
    return e.dati;
}

bool apriMagnetica(Dispositivo dispositivo, const std::function<QByteArray()>& sonda) {
    const int numero = common::ImpostazioniProgramma.Seriale;
    if (lineaBanco().apri(dispositivo, numero, QStringLiteral("4800,n,8,1"))) {
        lineaBanco().porta().close();
        fineConErrore(QStringLiteral("Magnetica su COM %1.  Porta non funzionante.").arg(numero), false,
                      QStringLiteral("Errore"), true);
        return false;
    }
    for (const int baud : kVelocita) {
        if (!lineaBanco().impostaVelocita(baud))
            continue;
        try {
            if (!sonda().isEmpty())
                return true;
        } catch (const OperazioneInterrotta&) {
            return false;
        }
    }
    fineConErrore(QStringLiteral("Ci sono dei problemi di comunicazione."), true,
                  QStringLiteral("Attenzione"));
    return false;
}

// The missing card's end: "Fine operazione" for a while, then the common end.
void fineOperazione() {
    schermo().testo(QStringLiteral("Fine operazione"));
    platform::clock().processEvents();
    platform::clock().pause(statoCarte().tempi.pausaFineOperazione);
}

// Polls the insertion reader for a card until one is in or the time is up; true with a card.
bool attendiCartaImbocco() {
    QElapsedTimer trascorso;
    trascorso.start();
    QByteArray r;
    do {
        platform::clock().processEvents();
        r = InviaComandoImbocco(QStringLiteral("02"), statoCarte().tempi.rispostaMagnetica);
        if (!r.isEmpty() && !r.startsWith("400"))
            return true;
    } while (trascorso.elapsed() < statoCarte().tempi.attesaCartaImbocco);
    return false;
}

// Repeats a swipe command until a reply that begins with `inizio`; nothing when the operator gave up
// or no card was swiped in time.
std::optional<QByteArray> attendiStrisciata(const QByteArray& comando, const QByteArray& inizioRisposta) {
    QElapsedTimer trascorso;
    trascorso.start();
    schermo().conAnnulla(true);
    struct Nascondi {
        ~Nascondi() { schermo().conAnnulla(false); }
    } nascondi;
    for (;;) {
        platform::clock().processEvents();
        if (schermo().annullatoOra() || trascorso.elapsed() >= statoCarte().tempi.limiteStrisciata)
            return std::nullopt;
        const QByteArray r = InviaComandoStrisciata(comando, statoCarte().tempi.rispostaMagnetica);
        if (!r.isEmpty() && r.startsWith(inizioRisposta))
            return r;
    }
}

bool precondizioniScrittura(const SchedaMagnetica& scheda) {
    if (!scheda.socioCorrente) {
        platform::msgBox(QStringLiteral("L'archivio è vuoto."), platform::Buttons::Ok,
                         platform::Icon::Information, kMessaggio);
        return false;
    }
    if (common::ImpostazioniProgramma.NumeroLettori < 1) {
        platform::msgBox(QStringLiteral("Non ci sono lettori"), platform::Buttons::Ok,
                         platform::Icon::Exclamation, kMessaggio);
        return false;
    }
    return true;
}

QString applicazionePrimoLettore() {
    return common::ImpostazioniProgramma.ElencoLettori[1].Applicazione;
}

void mostraLettura(const LetturaMagnetica& l) {
    if (schermo().mostraLettura)
        schermo().mostraLettura(l.traccia, l.numeroCarta, l.applicazione);
}

} // namespace

QString DatiTraccia2(const QString& badge, const QString& applicazione) {
    return (QStringLiteral("0000") + badge.trimmed()).right(4) +
           (QStringLiteral("000000") + applicazione.trimmed()).right(6);
}

QByteArray comandoScritturaStrisciata(const QString& traccia2) {
    QByteArray c;
    c += ESC;
    c += 'w';
    c += ESC;
    c += 's';
    c += ESC;
    c += char(2);
    c += traccia2.toLatin1();
    c += '?';
    c += FS;
    return c;
}

LetturaMagnetica letturaDaStrisciata(const QByteArray& r) {
    const QString t = QString::fromLatin1(r);
    return {t, t.mid(5, 4), t.mid(9, 6)};
}

LetturaMagnetica letturaDaImbocco(const QByteArray& r) {
    const QString t = QString::fromLatin1(r);
    return {t, t.mid(4, 4), t.mid(8, 6)};
}

QByteArray InviaComandoStrisciata(const QByteArray& messaggio, int millisecondi) {
    return scambio(messaggio, millisecondi);
}

QByteArray InviaComandoImbocco(const QString& messaggio, int millisecondi) {
    return scambio(messaggio.toLatin1() + "\r\n", millisecondi);
}

bool ApriMagneticaStrisciata() {
    return apriMagnetica(Dispositivo::Strisciata, [] {
        return InviaComandoStrisciata(esc('e'), statoCarte().tempi.rispostaMagnetica);
    });
}

bool ApriMagneticaImbocco() {
    return apriMagnetica(Dispositivo::Imbocco, [] {
        return InviaComandoImbocco(QStringLiteral("00"), statoCarte().tempi.rispostaMagnetica);
    });
}

void LetturaStrisciata() {
    try {
        if (!inizio(QStringLiteral("Attendere prego"), ApriMagneticaStrisciata))
            return;
        schermo().testo(QStringLiteral("Passare la carta"));
        const auto r = attendiStrisciata(esc('r'), esc('s'));
        if (!r) {
            fineOperazione();
            fineComune();
            return;
        }
        if (!r->endsWith('0')) {
            fineConErrore(QStringLiteral("Errore di lettura carta"), true, QStringLiteral("Attenzione"));
            return;
        }
        schermo().chiudi();
        schermo().scheda();
        mostraLettura(letturaDaStrisciata(*r)); // the card stays disabled until the read-out's "Ok"
    } catch (const OperazioneInterrotta&) {
    }
}

void ScritturaStrisciata(const SchedaMagnetica& scheda) {
    if (!precondizioniScrittura(scheda))
        return;
    const QString applicazione = applicazionePrimoLettore();
    try {
        if (!inizio(QStringLiteral("Attendere prego"), ApriMagneticaStrisciata))
            return;
        schermo().testo(QStringLiteral("Passare la carta"));
        const QByteArray comando = comandoScritturaStrisciata(DatiTraccia2(scheda.badge, applicazione));
        const auto r = attendiStrisciata(comando, QByteArray(1, ESC));
        if (!r) {
            fineOperazione();
            fineComune();
            return;
        }
        fineComune();
        if (r->endsWith('0'))
            platform::msgBox(QStringLiteral("Scrittura OK"), platform::Buttons::Ok,
                             platform::Icon::Information, kMessaggio);
        else
            platform::msgBox(QStringLiteral("Errore di scrittura"), platform::Buttons::Ok,
                             platform::Icon::Exclamation, QStringLiteral("Attenzione"));
    } catch (const OperazioneInterrotta&) {
    }
}

void ResetStrisciata() {
    try {
        if (inizio(QStringLiteral("Reset del dispositivo in corso"), ApriMagneticaStrisciata)) {
            const int t = statoCarte().tempi.rispostaMagnetica;
            InviaComandoStrisciata(esc(char(133)), t);
            InviaComandoStrisciata(esc('a'), t);
            platform::msgBox(QStringLiteral("Reset del dispositivo effettuato."), platform::Buttons::Ok,
                             platform::Icon::Information, kMessaggio);
        }
        fineComune();
    } catch (const OperazioneInterrotta&) {
    }
}

void LetturaImbocco() {
    try {
        if (!inizio(QStringLiteral("Inserire la carta"), ApriMagneticaImbocco))
            return;
        if (!attendiCartaImbocco()) {
            fineOperazione();
            fineComune();
            return;
        }
        const TempiLinea& t = statoCarte().tempi;
        schermo().testo(QStringLiteral("Lettura della carta in corso"));
        InviaComandoImbocco(QStringLiteral("10"), t.rispostaLentaImbocco);
        InviaComandoImbocco(QStringLiteral("151"), t.rispostaLentaImbocco);
        const QByteArray traccia2 = InviaComandoImbocco(QStringLiteral("152"), t.rispostaLentaImbocco);
        InviaComandoImbocco(QStringLiteral("153"), t.rispostaLentaImbocco);
        schermo().testo(QStringLiteral("Espulsione della carta"));
        InviaComandoImbocco(QStringLiteral("14"), t.rispostaMagnetica);
        // An empty track is a failed read, not an empty read-out.
        if (traccia2.isEmpty()) {
            fineConErrore(QStringLiteral("Errore di lettura carta"), true, QStringLiteral("Attenzione"));
            return;
        }
        schermo().chiudi();
        schermo().scheda();
        mostraLettura(letturaDaImbocco(traccia2));
    } catch (const OperazioneInterrotta&) {
    }
}

void ScritturaImbocco(const SchedaMagnetica& scheda) {
    if (!precondizioniScrittura(scheda))
        return;
    const QString applicazione = applicazionePrimoLettore();
    try {
        if (inizio(QStringLiteral("Attendere prego"), ApriMagneticaImbocco)) {
            schermo().testo(QStringLiteral("Inserire la carta"));
            const TempiLinea& t = statoCarte().tempi;
            if (!attendiCartaImbocco()) {
                fineOperazione();
            } else {
                schermo().testo(QStringLiteral("Scrittura della carta in corso"));
                const QString dati = DatiTraccia2(scheda.badge, applicazione);
                InviaComandoImbocco(QStringLiteral("212") + dati, t.rispostaLentaImbocco);
                InviaComandoImbocco(QStringLiteral("213") + dati, t.rispostaLentaImbocco);
                InviaComandoImbocco(QStringLiteral("166"), t.rispostaLentaImbocco);
                platform::clock().processEvents();
                platform::clock().pause(t.pausaFineOperazione);
                schermo().testo(QStringLiteral("Espulsione della carta"));
                InviaComandoImbocco(QStringLiteral("14"), t.rispostaMagnetica);
                platform::clock().processEvents();
                platform::clock().pause(t.pausaEspulsione);
            }
        }
        fineComune();
    } catch (const OperazioneInterrotta&) {
    }
}

void EspulsioneImbocco() {
    try {
        if (inizio(QStringLiteral("Espulsione della carta in corso"), ApriMagneticaImbocco))
            InviaComandoImbocco(QStringLiteral("14"), statoCarte().tempi.rispostaMagnetica);
        fineComune();
    } catch (const OperazioneInterrotta&) {
    }
}

void ResetImbocco() {
    try {
        if (inizio(QStringLiteral("Reset del dispositivo in corso"), ApriMagneticaImbocco)) {
            InviaComandoImbocco(QStringLiteral("01"), statoCarte().tempi.rispostaMagnetica);
            schermo().chiudi();
            platform::msgBox(QStringLiteral("Reset del dispositivo effettuato."), platform::Buttons::Ok,
                             platform::Icon::Information, kMessaggio);
        }
        fineComune();
    } catch (const OperazioneInterrotta&) {
    }
}

} // namespace cards
