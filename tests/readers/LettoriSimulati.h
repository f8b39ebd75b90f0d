#pragma once
// The readers of the bus, simulated from the protocol's description: each reader has an address and
// an application code and answers the frames addressed to it (SOH, payload, ENQ, check) with a
// 3-byte header (SOH and its address), the status letter, the data, ENQ and the answer's check.
// A test scripts the answers to a payload: whole, in pieces (one at each look of the program at the
// line, or each once the program has waited a gap after the one before: SerialPeer::later), silent,
// with a wrong check, ending in a bare ENQ, or raw bytes. Unscripted, a reader answers "S"; a reset ("W" +
// address + "00") puts its code back to "000000" and the code command ("A") gives it its new code.
#include "SerialPeer.h"

#include <QByteArray>
#include <deque>
#include <map>
#include <vector>

class LettoriSimulati : public SerialPeer {
public:
    struct Risposta {
        enum class Forma { Intera, Silenzio, ControlloErrato, EnqNudo, EnqNudoZero, Grezza };
        Forma forma = Forma::Intera;
        char stato = 'S';
        QByteArray dati;
        int pezzi = 1;
        int intervalloMs = 0; // 0: the next piece at the program's next look
        QByteArray grezza;    // Forma::Grezza: sent as it stands
    };
    static Risposta stato(char lettera) { return {Risposta::Forma::Intera, lettera, {}, 1, 0, {}}; }
    static Risposta silenzio() { return {Risposta::Forma::Silenzio, 'S', {}, 1, 0, {}}; }

    explicit LettoriSimulati(int port, Serving serving = Serving::ProgramsLooks);
    ~LettoriSimulati() override;

    void aggiungiLettore(const QByteArray& indirizzo, const QByteArray& codice);
    QByteArray codice(const QByteArray& indirizzo) const;
    // The next answers to this exact payload, in order; once they are spent, the usual answer.
    void copione(const QByteArray& payload, std::vector<Risposta> risposte);
    // Every answer to this payload, from now on.
    void sempre(const QByteArray& payload, const Risposta& risposta);
    // Every answer to the payloads starting with this text.
    void sempreDaInizio(const QByteArray& inizio, const Risposta& risposta);

    // The answer frame for a reader's address in the given form.
    static QByteArray trama(const QByteArray& indirizzo, const Risposta& risposta);
    // The payloads of the frames received with a right check, in order.
    std::vector<QByteArray> payloads() const { return commands(); }

protected:
    void handle(QByteArray& pending) override;

private:
    Risposta risposta(const QByteArray& payload, QByteArray& indirizzo);
    std::map<QByteArray, QByteArray> m_lettori; // address -> code
    std::map<QByteArray, std::deque<Risposta>> m_copioni;
    std::map<QByteArray, Risposta> m_sempre;
    std::vector<std::pair<QByteArray, Risposta>> m_sempreDaInizio;
};
