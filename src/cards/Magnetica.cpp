/*
 * Drives the two magnetic encoders on the desk line, the swipe one and the insertion one, for
 * reading, writing, eject and reset. Each operation starts with inizio, which puts up the progress
 * window, disables the members' card and opens the device through apriMagnetica's speed search.
 * Every exchange then goes through scambio. A failed line or an overlong reply is reported through
 * fineConErrore and thrown as OperazioneInterrotta; each public operation catches that and drops
 * it, since the report is already done.
 */
#include "Magnetica.h"

#include "StatoCarte.h"
#include "Titoli.h"
#include "common/Settings.h"
#include "platform/Clock.h"

#include <QElapsedTimer>

namespace cards {

namespace {

// The ASCII ESC and FS control bytes that the swipe commands are built from.
constexpr char ESC = 27;
constexpr char FS = 28;

// ESC and one more byte.
QByteArray esc(char c) {
    QByteArray b(1, ESC);
    b += c;
    return b;
}

// The end every operation shares: the progress window closed, the card enabled and shown.
void fineComune(const Banco& banco) {
    banco.schermo.chiudi();
    banco.schermo.abilita(true);
    banco.schermo.scheda();
}

// The common start: the progress window up with its first text, the card disabled, the device
// opened; false when the opening failed (which has given the card back already).
bool inizio(const Banco& banco, const QString& primoTesto, bool (*apri)(const Banco&)) {
    banco.schermo.avanzamento(primoTesto);
    // A hundred rounds of event handling, so the progress window is drawn before the card is
    // disabled and the device opened.
    for (int i = 0; i < 100; ++i)
        platform::clock().processEvents();
    banco.schermo.abilita(false);
    // On failure apriMagnetica has already reported and given the card back, so callers just
    // return.
    return apri(banco);
}

// Both devices end a reply with LF; without one the time decides. A failed line, or a device that
// sends more than any reply holds, ends the operation.
QByteArray scambio(const Banco& banco, const QByteArray& uscita, int millisecondi) {
    // A reply is complete once it ends in LF. Otherwise collection runs until the times are up,
    // and a silent device gives an empty result rather than an error.
    const auto fineRiga = [](const QByteArray& r) { return r.endsWith('\n'); };
    EsitoScambio e =
        banco.stato.linea.scambia(uscita, millisecondi, banco.stato.tempi.estensioneMagnetica, fineRiga);
    if (e.guasto || e.troppoLunga) {
        QString testo = QStringLiteral("La periferica non risponde");
        if (e.guasto)
            testo += QStringLiteral("\r\r") + e.descrizione;
        fineConErrore(banco, testo, true, QStringLiteral("Attenzione"));
        throw OperazioneInterrotta();
    }
    return e.dati;
}

bool apriMagnetica(const Banco& banco, Dispositivo dispositivo, const std::function<QByteArray()>& sonda) {
    LineaBanco& linea = banco.stato.linea;
    const int numero = banco.impostazioni.Seriale;
    // apri returns a description only on failure, so a set optional here means the port did not
    // open.
    if (linea.apri(dispositivo, numero, QStringLiteral("4800,n,8,1"))) {
        linea.porta().close();
        fineConErrore(banco, QStringLiteral("Magnetica su COM %1.  Porta non funzionante.").arg(numero),
                      false, QStringLiteral("Errore"), true);
        return false;
    }
    for (const int baud : kVelocita) {
        if (!linea.impostaVelocita(baud))
            continue;
        try {
            // The probe's own exchange may already have ended the operation with a report; the
            // search then ends with false and no second message.
            if (!sonda().isEmpty())
                return true;
        } catch (const OperazioneInterrotta&) {
            return false;
        }
    }
    fineConErrore(banco, QStringLiteral("Ci sono dei problemi di comunicazione."), true,
                  QStringLiteral("Attenzione"));
    return false;
}

// The missing card's end: "Fine operazione" for a while, then the common end.
void fineOperazione(const Banco& banco) {
    // The text stays up for pausaFineOperazione ms; callers follow this with fineComune.
    banco.schermo.testo(QStringLiteral("Fine operazione"));
    platform::clock().processEvents();
    platform::clock().pause(banco.stato.tempi.pausaFineOperazione);
}

// Polls the insertion reader for a card until one is in or the time is up; true with a card.
bool attendiCartaImbocco(const Banco& banco) {
    QElapsedTimer trascorso;
    trascorso.start();
    QByteArray r;
    // At least one poll is made even when attesaCartaImbocco is zero; a non-empty reply that does
    // not start with 400 counts as a card in.
    do {
        platform::clock().processEvents();
        r = InviaComandoImbocco(banco, QStringLiteral("02"), banco.stato.tempi.rispostaMagnetica);
        if (!r.isEmpty() && !r.startsWith("400"))
            return true;
    } while (trascorso.elapsed() < banco.stato.tempi.attesaCartaImbocco);
    return false;
}

// Repeats a swipe command until a reply that begins with `inizio`; nothing when the operator gave up
// or no card was swiped in time.
std::optional<QByteArray> attendiStrisciata(const Banco& banco, const QByteArray& comando,
                                            const QByteArray& inizioRisposta) {
    QElapsedTimer trascorso;
    trascorso.start();
    banco.schermo.conAnnulla(true);
    // The guard hides Annulla on every way out, the throw of OperazioneInterrotta included.
    struct Nascondi {
        const Banco& banco;
        ~Nascondi() { banco.schermo.conAnnulla(false); }
    } nascondi{banco};
    for (;;) {
        // The progress window, modal, takes the operator's "Annulla" meanwhile.
        platform::processModalWindowEvents();
        // The cancel and the timeout are checked before each command, so a press is acted on
        // before the next exchange.
        if (banco.schermo.annullatoOra() || trascorso.elapsed() >= banco.stato.tempi.limiteStrisciata)
            return std::nullopt;
        const QByteArray r = InviaComandoStrisciata(banco, comando, banco.stato.tempi.rispostaMagnetica);
        if (!r.isEmpty() && r.startsWith(inizioRisposta))
            return r;
    }
}

bool precondizioniScrittura(const Banco& banco, const SchedaMagnetica& scheda) {
    if (!scheda.socioCorrente) {
        banco.messaggio(QStringLiteral("L'archivio è vuoto."), platform::Icon::Information, kMessaggio);
        return false;
    }
    if (banco.impostazioni.NumeroLettori < 1) {
        banco.messaggio(QStringLiteral("Non ci sono lettori"), platform::Icon::Exclamation, kMessaggio);
        return false;
    }
    return true;
}

QString applicazionePrimoLettore(const Banco& banco) {
    // This is entry 1 of ElencoLettori; the writes reach it only after precondizioniScrittura has
    // found at least one reader.
    return banco.impostazioni.ElencoLettori[1].Applicazione;
}

void mostraLettura(const Banco& banco, const LetturaMagnetica& l) {
    // Without the hook nothing is shown, and the card window stays disabled.
    if (banco.schermo.mostraLettura)
        banco.schermo.mostraLettura(l.traccia, l.numeroCarta, l.applicazione);
}

} // namespace

// Four badge digits, then six application digits, each padded with zeros on the left and cut to
// its last digits. Badge " 12 " and application "345" give "0012000345"; badge "12345" gives
// "2345".
QString DatiTraccia2(const QString& badge, const QString& applicazione) {
    return (QStringLiteral("0000") + badge.trimmed()).right(4) +
           (QStringLiteral("000000") + applicazione.trimmed()).right(6);
}

QByteArray comandoScritturaStrisciata(const QString& traccia2) {
    // The bytes go out as ESC w, ESC s, ESC with byte 2, the track text as Latin-1, then '?' and
    // FS.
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
    // The swipe reply has the card number at positions 5 to 8 and the application at 9 to 14; the
    // whole text is kept as the track.
    return {t, t.mid(5, 4), t.mid(9, 6)};
}

LetturaMagnetica letturaDaImbocco(const QByteArray& r) {
    const QString t = QString::fromLatin1(r);
    // The insertion reader's fields start one position earlier: the number at 4 to 7, the
    // application at 8 to 13.
    return {t, t.mid(4, 4), t.mid(8, 6)};
}

QByteArray InviaComandoStrisciata(const Banco& banco, const QByteArray& messaggio, int millisecondi) {
    return scambio(banco, messaggio, millisecondi);
}

QByteArray InviaComandoImbocco(const Banco& banco, const QString& messaggio, int millisecondi) {
    // The insertion reader takes text commands ended by CR LF; the swipe reader's bytes go out as
    // given.
    return scambio(banco, messaggio.toLatin1() + "\r\n", millisecondi);
}

bool ApriMagneticaStrisciata(const Banco& banco) {
    return apriMagnetica(banco, Dispositivo::Strisciata, [&banco] {
        return InviaComandoStrisciata(banco, esc('e'), banco.stato.tempi.rispostaMagnetica);
    });
}

bool ApriMagneticaImbocco(const Banco& banco) {
    return apriMagnetica(banco, Dispositivo::Imbocco, [&banco] {
        return InviaComandoImbocco(banco, QStringLiteral("00"), banco.stato.tempi.rispostaMagnetica);
    });
}

void LetturaStrisciata(const Banco& banco) {
    try {
        if (!inizio(banco, QStringLiteral("Attendere prego"), ApriMagneticaStrisciata))
            return;
        banco.schermo.testo(QStringLiteral("Passare la carta"));
        const auto r = attendiStrisciata(banco, esc('r'), esc('s'));
        if (!r) {
            fineOperazione(banco);
            fineComune(banco);
            return;
        }
        // Only a reply ending in 0 counts as a good read.
        if (!r->endsWith('0')) {
            fineConErrore(banco, QStringLiteral("Errore di lettura carta"), true,
                          QStringLiteral("Attenzione"));
            return;
        }
        banco.schermo.chiudi();
        banco.schermo.scheda();
        mostraLettura(banco, letturaDaStrisciata(*r)); // the card stays disabled until the read-out's "Ok"
    } catch (const OperazioneInterrotta&) {
    }
}

void ScritturaStrisciata(const Banco& banco, const SchedaMagnetica& scheda) {
    if (!precondizioniScrittura(banco, scheda))
        return;
    const QString applicazione = applicazionePrimoLettore(banco);
    try {
        if (!inizio(banco, QStringLiteral("Attendere prego"), ApriMagneticaStrisciata))
            return;
        banco.schermo.testo(QStringLiteral("Passare la carta"));
        const QByteArray comando = comandoScritturaStrisciata(DatiTraccia2(scheda.badge, applicazione));
        // The write is done once a reply starting with ESC comes back; a final 0 means success.
        const auto r = attendiStrisciata(banco, comando, QByteArray(1, ESC));
        if (!r) {
            fineOperazione(banco);
            fineComune(banco);
            return;
        }
        // The card is given back before the result message is shown.
        fineComune(banco);
        if (r->endsWith('0'))
            banco.messaggio(QStringLiteral("Scrittura OK"), platform::Icon::Information, kMessaggio);
        else
            banco.messaggio(QStringLiteral("Errore di scrittura"), platform::Icon::Exclamation,
                            QStringLiteral("Attenzione"));
    } catch (const OperazioneInterrotta&) {
    }
}

void ResetStrisciata(const Banco& banco) {
    try {
        // The two command replies are not checked, and fineComune runs whether or not the device
        // opened.
        if (inizio(banco, QStringLiteral("Reset del dispositivo in corso"), ApriMagneticaStrisciata)) {
            const int t = banco.stato.tempi.rispostaMagnetica;
            InviaComandoStrisciata(banco, esc(char(133)), t);
            InviaComandoStrisciata(banco, esc('a'), t);
            banco.messaggio(QStringLiteral("Reset del dispositivo effettuato."), platform::Icon::Information,
                            kMessaggio);
        }
        fineComune(banco);
    } catch (const OperazioneInterrotta&) {
    }
}

void LetturaImbocco(const Banco& banco) {
    try {
        if (!inizio(banco, QStringLiteral("Inserire la carta"), ApriMagneticaImbocco))
            return;
        if (!attendiCartaImbocco(banco)) {
            fineOperazione(banco);
            fineComune(banco);
            return;
        }
        const TempiLinea& t = banco.stato.tempi;
        banco.schermo.testo(QStringLiteral("Lettura della carta in corso"));
        // Only the reply to 152 is kept, as track 2; the other replies are not looked at.
        InviaComandoImbocco(banco, QStringLiteral("10"), t.rispostaLentaImbocco);
        InviaComandoImbocco(banco, QStringLiteral("151"), t.rispostaLentaImbocco);
        const QByteArray traccia2 = InviaComandoImbocco(banco, QStringLiteral("152"), t.rispostaLentaImbocco);
        InviaComandoImbocco(banco, QStringLiteral("153"), t.rispostaLentaImbocco);
        banco.schermo.testo(QStringLiteral("Espulsione della carta"));
        // The eject comes before the empty check, so the card comes out whether or not the read
        // worked.
        InviaComandoImbocco(banco, QStringLiteral("14"), t.rispostaMagnetica);
        // An empty track is a failed read, not an empty read-out.
        if (traccia2.isEmpty()) {
            fineConErrore(banco, QStringLiteral("Errore di lettura carta"), true,
                          QStringLiteral("Attenzione"));
            return;
        }
        banco.schermo.chiudi();
        banco.schermo.scheda();
        mostraLettura(banco, letturaDaImbocco(traccia2));
    } catch (const OperazioneInterrotta&) {
    }
}

void ScritturaImbocco(const Banco& banco, const SchedaMagnetica& scheda) {
    if (!precondizioniScrittura(banco, scheda))
        return;
    const QString applicazione = applicazionePrimoLettore(banco);
    try {
        if (inizio(banco, QStringLiteral("Attendere prego"), ApriMagneticaImbocco)) {
            banco.schermo.testo(QStringLiteral("Inserire la carta"));
            const TempiLinea& t = banco.stato.tempi;
            if (!attendiCartaImbocco(banco)) {
                fineOperazione(banco);
            } else {
                banco.schermo.testo(QStringLiteral("Scrittura della carta in corso"));
                const QString dati = DatiTraccia2(scheda.badge, applicazione);
                // The same data goes out with both 212 and 213, then 166 follows. No reply is
                // checked, and the operator is given no message on the write's outcome.
                InviaComandoImbocco(banco, QStringLiteral("212") + dati, t.rispostaLentaImbocco);
                InviaComandoImbocco(banco, QStringLiteral("213") + dati, t.rispostaLentaImbocco);
                InviaComandoImbocco(banco, QStringLiteral("166"), t.rispostaLentaImbocco);
                platform::clock().processEvents();
                platform::clock().pause(t.pausaFineOperazione);
                banco.schermo.testo(QStringLiteral("Espulsione della carta"));
                InviaComandoImbocco(banco, QStringLiteral("14"), t.rispostaMagnetica);
                platform::clock().processEvents();
                platform::clock().pause(t.pausaEspulsione);
            }
        }
        // This is reached after a missing card, a finished write and a failed opening alike.
        fineComune(banco);
    } catch (const OperazioneInterrotta&) {
    }
}

void EspulsioneImbocco(const Banco& banco) {
    try {
        // The eject reply is not checked; the card is given back whether or not the device opened.
        if (inizio(banco, QStringLiteral("Espulsione della carta in corso"), ApriMagneticaImbocco))
            InviaComandoImbocco(banco, QStringLiteral("14"), banco.stato.tempi.rispostaMagnetica);
        fineComune(banco);
    } catch (const OperazioneInterrotta&) {
    }
}

void ResetImbocco(const Banco& banco) {
    try {
        if (inizio(banco, QStringLiteral("Reset del dispositivo in corso"), ApriMagneticaImbocco)) {
            InviaComandoImbocco(banco, QStringLiteral("01"), banco.stato.tempi.rispostaMagnetica);
            banco.schermo.chiudi();
            banco.messaggio(QStringLiteral("Reset del dispositivo effettuato."), platform::Icon::Information,
                            kMessaggio);
        }
        fineComune(banco);
    } catch (const OperazioneInterrotta&) {
    }
}

} // namespace cards
