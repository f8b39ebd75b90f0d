/*
 * Plays the readers' side of the line. handle cuts the pending bytes into frames that run from SOH
 * to the byte after ENQ, drops those with a wrong check, records each payload and asks risposta
 * for the answer. trama turns that answer into bytes, which are sent whole or in timed pieces.
 * risposta tries the scripted queue for the exact payload first, then the fixed answer for it,
 * then the prefixes in the order they were added, and only then the addressed reader by its code.
 * Every access to these maps takes m_lock.
 */
#include "LettoriSimulati.h"

namespace {
constexpr char kSoh = 0x01;
constexpr char kEnq = 0x05;

// 5 XORed with every byte before the first ENQ.
int xorFinoEnq(const QByteArray& b) {
    // Starts at 5 and stops at the first ENQ, so neither the ENQ nor the check byte enters the
    // value.
    int v = 5;
    for (char c : b) {
        if (c == kEnq)
            break;
        v ^= static_cast<unsigned char>(c);
    }
    return v;
}
} // namespace

LettoriSimulati::LettoriSimulati(int port, Serving serving) : SerialPeer(port, serving) {
    start();
}

LettoriSimulati::~LettoriSimulati() {
    stop();
}

void LettoriSimulati::aggiungiLettore(const QByteArray& indirizzo, const QByteArray& codice) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lettori[indirizzo] = codice;
}

QByteArray LettoriSimulati::codice(const QByteArray& indirizzo) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_lettori.find(indirizzo);
    return it == m_lettori.end() ? QByteArray() : it->second;
}

void LettoriSimulati::copione(const QByteArray& payload, std::vector<Risposta> risposte) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto& coda = m_copioni[payload];
    coda.insert(coda.end(), risposte.begin(), risposte.end());
}

void LettoriSimulati::sempre(const QByteArray& payload, const Risposta& risposta) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_sempre[payload] = risposta;
}

void LettoriSimulati::sempreDaInizio(const QByteArray& inizio, const Risposta& risposta) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_sempreDaInizio.emplace_back(inizio, risposta);
}

QByteArray LettoriSimulati::trama(const QByteArray& indirizzo, const Risposta& r) {
    using F = Risposta::Forma;
    if (r.forma == F::Grezza)
        return r.grezza;
    QByteArray corpo = kSoh + indirizzo.left(2) + r.stato + r.dati;
    // Appends a byte equal to the current value so the XOR cancels out: a value of 0x33 gets 0x33
    // added, giving 0.
    if (r.forma == F::EnqNudoZero && xorFinoEnq(corpo) != 0)
        corpo += static_cast<char>(xorFinoEnq(corpo));
    if (r.forma == F::EnqNudo || r.forma == F::EnqNudoZero)
        return corpo + kEnq;
    int v = xorFinoEnq(corpo);
    // Answers send 2 as 3 and 5 as 6, while 1 stays as it is.
    if (v == 2 || v == 5)
        ++v;
    if (r.forma == F::ControlloErrato)
        v ^= 0x20;
    return corpo + kEnq + static_cast<char>(v);
}

LettoriSimulati::Risposta LettoriSimulati::risposta(const QByteArray& payload, QByteArray& indirizzo) {
    std::lock_guard<std::mutex> guard(m_lock);
    const bool reset = payload.startsWith('W');
    indirizzo = reset ? payload.mid(1, 2) : payload.left(2);
    // A scripted answer returns before the code is checked or changed, so scripting an A command
    // leaves the reader's code as it was. An emptied queue falls through to the checks below.
    if (auto it = m_copioni.find(payload); it != m_copioni.end() && !it->second.empty()) {
        const Risposta r = it->second.front();
        it->second.pop_front();
        return r;
    }
    if (auto it = m_sempre.find(payload); it != m_sempre.end())
        return it->second;
    for (const auto& [inizio, r] : m_sempreDaInizio)
        if (payload.startsWith(inizio))
            return r;
    auto lettore = m_lettori.find(indirizzo);
    if (lettore == m_lettori.end())
        return silenzio();
    if (reset) {
        lettore->second = "000000";
        return stato('S');
    }
    // Characters 2 to 7 must be the reader's current code. In 03000000A00012300105 they are
    // 000000, and the A at index 8 sets the code to 000123, taken from characters 9 to 14.
    if (payload.mid(2, 6) != lettore->second)
        return silenzio();
    if (payload.mid(8, 1) == "A")
        lettore->second = payload.mid(9, 6);
    return stato('S');
}

void LettoriSimulati::handle(QByteArray& pending) {
    for (;;) {
        const qsizetype inizio = pending.indexOf(kSoh);
        if (inizio < 0) {
            pending.clear();
            return;
        }
        pending.remove(0, inizio);
        const qsizetype enq = pending.indexOf(kEnq);
        // Without an ENQ and the check byte after it the frame is incomplete, and the bytes from
        // SOH onward wait for the next read.
        if (enq < 0 || enq + 1 >= pending.size())
            return;
        const QByteArray frame = pending.left(enq + 2);
        pending.remove(0, enq + 2);
        int atteso = xorFinoEnq(frame);
        if (atteso == 1 || atteso == 5)
            ++atteso;
        if (static_cast<unsigned char>(frame.back()) != atteso)
            continue; // a reader keeps silent on a damaged frame
        const QByteArray payload = frame.mid(1, enq - 1);
        noteCommand(payload);
        QByteArray indirizzo;
        const Risposta r = risposta(payload, indirizzo);
        const QByteArray uscita = trama(indirizzo, r);
        if (uscita.isEmpty() || r.forma == Risposta::Forma::Silenzio)
            continue;
        const int pezzi = std::max(1, r.pezzi);
        if (pezzi == 1) {
            reply(uscita);
            continue;
        }
        // The piece length is rounded up, so fewer pieces than asked can result: 10 bytes in 4
        // give passo 3 and pieces of 3, 3, 3 and 1, while 5 bytes in 4 give passo 2 and only 3
        // pieces.
        const qsizetype passo = (uscita.size() + pezzi - 1) / pezzi;
        for (qsizetype da = 0; da < uscita.size(); da += passo)
            later(uscita.mid(da, passo), da == 0 ? 0 : r.intervalloMs);
    }
}
