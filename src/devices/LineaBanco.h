#pragma once
// The desk line: one serial line shared by the chip-card reader, the two magnetic encoders and the
// reader bus. The device opened last owns it; an exchange asked for while another is waiting is
// refused. Every wait is a duration on a monotonic clock, with the window events processed between
// reads.
#include "platform/SerialLine.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace devices {

enum class Dispositivo { Nessuno, Gate, Strisciata, Imbocco };

// The most bytes a reply on the line may have. The longest any device gives is a whole magnetic
// track 2 read back (at most 40 characters, with the encoder's marks and line end); the chip
// reader's replies and the reader bus's answers (a transit record and its tail) are shorter.
inline constexpr qsizetype kRispostaMassima = 64;

// The line's settings text at a speed: "9600,n,8,1".
QString impostazioniVelocita(int baud);

struct EsitoScambio {
    QByteArray dati;
    bool guasto = false;      // the serial line failed
    QString descrizione;      // the failure for the operator: the port, and what to do (the system's
                              // own words go to the log)
    bool rifiutato = false;   // another exchange was waiting
    bool troppoLunga = false; // more bytes came than the longest reply has: no answer
};

class LineaBanco {
public:
    platform::SerialLine& porta();
    Dispositivo proprietario() const { return m_proprietario; }
    // Closes the line, sets the port and the settings text and opens it for the device; on failure
    // (the line then stays closed) a sentence for the operator naming the port and what to do, the
    // system's own words going to the log.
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

} // namespace devices
