#pragma once
// The desk line: one serial line shared by the chip-card reader and the two magnetic encoders. The
// device opened last owns it; an exchange asked for while another is waiting is refused. Every wait
// is a duration on a monotonic clock, with the window events processed between reads; the times are
// in one record (TempiLinea) that tests shorten.
#include "platform/SerialLine.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace cards {

// Milliseconds.
struct TempiLinea {
    int primaRispostaBreve = 500;    // the reader's first answer, most commands
    int primaRispostaLunga = 2000;   // the reader's first answer, password presentations and changes
    int estensioneGate = 500;        // more time after each chunk from the reader
    int estensioneMagnetica = 300;   // more time after each chunk from an encoder
    int rispostaMagnetica = 1000;    // the encoders' one-second commands and probes
    int rispostaLentaImbocco = 5000; // the insertion reader's reads and writes
    int attesaCartaImbocco = 20000;  // how long the insertion reader is polled for a card
    int limiteStrisciata = 30000;    // how long a swipe is waited for
    int pausaFineOperazione = 2000;  // "Fine operazione", and after an insertion write
    int pausaEspulsione = 1000;      // after the insertion reader's eject
};

enum class Dispositivo { Nessuno, Gate, Strisciata, Imbocco };

// What the card operations do to the windows: the progress window, the members' card, the
// magnetic read-out. Installed by the windows; unset, nothing happens.
struct SchermoCarte {
    std::function<void(const QString& testo)> mostraAvanzamento; // text set, window shown
    std::function<void(const QString& testo)> testoAvanzamento;
    std::function<void(bool)> annullabile; // the progress window's "Annulla" shown or hidden
    std::function<bool()> annullato;       // "Annulla" pressed since it was shown
    std::function<void()> chiudiAvanzamento;
    std::function<void()> mostraScheda;
    std::function<void(bool)> abilitaScheda;
    // The magnetic read-out window, filled and shown: the whole track, card number, application.
    std::function<void(const QString&, const QString&, const QString&)> mostraLettura;

    // The calls the operations make: each does nothing while its hook is not installed.
    void avanzamento(const QString& testo) const {
        if (mostraAvanzamento)
            mostraAvanzamento(testo);
    }
    void testo(const QString& t) const {
        if (testoAvanzamento)
            testoAvanzamento(t);
    }
    void chiudi() const {
        if (chiudiAvanzamento)
            chiudiAvanzamento();
    }
    void scheda() const {
        if (mostraScheda)
            mostraScheda();
    }
    void abilita(bool si) const {
        if (abilitaScheda)
            abilitaScheda(si);
    }
    void conAnnulla(bool si) const {
        if (annullabile)
            annullabile(si);
    }
    bool annullatoOra() const { return annullato && annullato(); }
};

// Thrown once an operation has ended on a failure already reported to the operator (message shown,
// progress window closed, members' card given back): the rest of the operation is skipped.
class OperazioneInterrotta : public std::exception {
public:
    const char* what() const noexcept override { return "card operation ended"; }
};

// The most bytes a reply on the line may have. The longest any device gives is a whole magnetic
// track 2 read back (at most 40 characters, with the encoder's marks and line end); the chip
// reader's replies and the reader bus's answers (a transit record and its tail) are shorter.
inline constexpr qsizetype kRispostaMassima = 64;

struct EsitoScambio {
    QByteArray dati;
    bool guasto = false;      // the serial line failed
    QString descrizione;      // the system's description of the failure
    bool rifiutato = false;   // another exchange was waiting
    bool troppoLunga = false; // more bytes came than the longest reply has: no answer
};

class LineaBanco {
public:
    platform::SerialLine& porta();
    Dispositivo proprietario() const { return m_proprietario; }
    // Closes the line, sets the port and the settings text and opens it for the device; the
    // system's description on failure (the line then stays closed).
    std::optional<QString> apri(Dispositivo dispositivo, int numeroPorta, const QString& impostazioni);
    bool impostaVelocita(int baud);
    void chiudi();
    // Drops what is pending, writes `uscita`, and collects the answer: `primaRisposta` ms for the
    // first chunk, `estensione` ms more from each chunk, until `completa` says so or the time ends.
    // More than kRispostaMassima bytes end it at once (troppoLunga): a device that never stops
    // sending cannot hold the desk. The wait sleeps on the line itself and wakes as the bytes come,
    // handling the window events at least every few milliseconds meanwhile.
    EsitoScambio scambia(const QByteArray& uscita, int primaRisposta, int estensione,
                         const std::function<bool(const QByteArray&)>& completa);

private:
    std::unique_ptr<platform::SerialLine> m_porta;
    Dispositivo m_proprietario = Dispositivo::Nessuno;
    bool m_inAttesa = false;
};

// The process-wide state of the card operations.
struct StatoCarte {
    int TipoCarta = 0;
    bool SessioneCarta = false;
    int ModoPrepagato = 0; // 1: the card has no PIN yet, 2: the typed PIN is compared
    quint16 NumeroID = 0;  // the site number last confirmed in the site-identifier dialog
    TempiLinea tempi;
    SchermoCarte schermo;
    LineaBanco linea;
};
StatoCarte& statoCarte();
inline LineaBanco& lineaBanco() {
    return statoCarte().linea;
}
inline const SchermoCarte& schermo() {
    return statoCarte().schermo;
}
// Back to the program's start: the line closed, flags cleared, times and window hooks dropped.
void azzeraStatoCarte();

// The speeds of every search, in order.
inline constexpr int kVelocita[] = {1200, 2400, 4800, 9600, 19200};
QString impostazioniVelocita(int baud); // "9600,n,8,1"

// The end of a failed operation: the progress window closed, the members' card shown, the message
// (when one), the card enabled. `messaggioPrima` shows the message before all of it.
void fineConErrore(const QString& messaggio, bool avviso, const QString& titolo, bool messaggioPrima = false);

} // namespace cards
