#pragma once
// What the card operations work with: the state of the card session and of the desk line, the times
// of the line's exchanges (one record, TempiLinea, that tests shorten), and the desk (Banco) each
// operation is given: the operator's boxes, the windows it drives and the settings it reads.
#include "devices/LineaBanco.h"
#include "platform/DialogService.h"

#include <QString>
#include <exception>
#include <functional>

namespace common {
struct Impostazioni;
}

namespace cards {

using devices::Dispositivo;
using devices::EsitoScambio;
using devices::impostazioniVelocita;
using devices::kRispostaMassima;
using devices::LineaBanco;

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

// What the card operations do to the windows: the progress window, the members' card, the
// magnetic read-out. The windows give their own; a hook left unset does nothing.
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

    // The calls the operations make: each does nothing while its hook is unset.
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

// The process-wide state of the card operations: there is one reader, one card in it and one line.
struct StatoCarte {
    int TipoCarta = 0;
    bool SessioneCarta = false;
    int ModoPrepagato = 0; // 1: the card has no PIN yet, 2: the typed PIN is compared
    quint16 NumeroID = 0;  // the site number last confirmed in the site-identifier dialog
    TempiLinea tempi;
    LineaBanco linea;
};
StatoCarte& statoCarte();
inline LineaBanco& lineaBanco() {
    return statoCarte().linea;
}
// Back to the program's start: the line closed, flags cleared, times reset.
void azzeraStatoCarte();

// The speeds of every search, in order.
inline constexpr int kVelocita[] = {1200, 2400, 4800, 9600, 19200};

// What an operation is given: the boxes that tell and ask the operator, the windows it drives, the
// state of the card and the line, and the settings, read at each use (the site code may change
// between two operations). The windows give theirs (cards::banco()); under test its boxes are the
// scripted ones and its hooks record.
struct Banco {
    platform::Dialogs& operatore;
    const SchermoCarte& schermo;
    StatoCarte& stato;
    const common::Impostazioni& impostazioni;
    QString fileImpostazioni; // where the card codes are read, at each use

    // A message box with one "Ok".
    void messaggio(const QString& testo, platform::Icon icona, const QString& titolo) const {
        platform::msgBox(operatore, testo, platform::Buttons::Ok, icona, titolo);
    }
};

// The end of a failed operation: the progress window closed, the members' card shown, the message
// (when one), the card enabled. `messaggioPrima` shows the message before all of it.
void fineConErrore(const Banco& banco, const QString& messaggio, bool avviso, const QString& titolo,
                   bool messaggioPrima = false);

} // namespace cards
