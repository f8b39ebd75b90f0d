/*
 * Builds and checks reader frames. A frame is SOH, the payload, ENQ, then a check byte taken from
 * 5 XORed with the bytes before ENQ. Values that would clash with ENQ are shifted. An answer is
 * complete at ENQ followed by one byte, or at a lone ENQ, and is accepted only when its own check
 * holds.
 */
#include "ProtocolloLettori.h"

namespace readers {

QByteArray allineato(const QString& valore, int cifre) {
    // Example: " 7 " at 2 gives "007", cut to "07"; "123" at 2 keeps only "23".
    const QByteArray testo = QByteArray(cifre, '0') + valore.trimmed().toLatin1();
    return testo.right(cifre);
}

QByteArray PrefissoLettore(const QString& indirizzo, const QString& applicazione) {
    return allineato(indirizzo, 2) + allineato(applicazione, 6);
}

QByteArray PrefissoLettore(const common::Lettore& lettore) {
    return PrefissoLettore(lettore.Indirizzo, lettore.Applicazione);
}

int valoreControllo(const QByteArray& byte) {
    // Example: SOH then 'A' gives 5 ^ 0x01 ^ 0x41 = 0x45. This does not collide, so it is sent as
    // it is.
    int valore = 5;
    for (const char c : byte) {
        if (c == kENQ)
            break;
        valore ^= static_cast<unsigned char>(c);
    }
    return valore;
}

char CarattereControllo(const QByteArray& trama, bool risposta) {
    const int valore = valoreControllo(trama);
    // A result of 5 would be ENQ itself, so 6 is sent instead.
    if (valore == 5)
        return 6;
    if (valore == (risposta ? 2 : 1))
        return static_cast<char>(valore + 1);
    return static_cast<char>(valore);
}

QByteArray TramaLettore(const QByteArray& payload) {
    QByteArray trama = kSOH + payload + kENQ;
    trama += CarattereControllo(trama, false);
    return trama;
}

bool rispostaCompleta(const QByteArray& raccolta) {
    // A single byte counts as complete only when it is ENQ.
    if (raccolta.size() == 1)
        return raccolta.at(0) == kENQ;
    return raccolta.size() >= 2 && raccolta.at(raccolta.size() - 2) == kENQ;
}

QByteArray rispostaAccettata(const QByteArray& raccolta) {
    if (raccolta.size() >= 2 && raccolta.at(raccolta.size() - 2) == kENQ)
        return raccolta.back() == CarattereControllo(raccolta, true) ? raccolta : QByteArray();
    if (!raccolta.isEmpty() && raccolta.back() == kENQ)
        return valoreControllo(raccolta) == 0 ? raccolta : QByteArray();
    return {};
}

char statoRisposta(const QByteArray& risposta) {
    // Answers shorter than four bytes, including the empty one, give 0 and never match 'D'.
    return risposta.size() >= 4 ? risposta.at(3) : '\0';
}

} // namespace readers
