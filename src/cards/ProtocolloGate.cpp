/*
 * Builds the frames sent to the desk reader, judges the replies it returns, and converts the hex
 * forms the card commands use. xorDi and alzato make up the check-byte rule: TramaGate appends the
 * check byte after SOH, the command and ENQ, and rispostaValida recomputes it over a reply up to
 * its first ENQ. attesaLunga picks the first-answer time from a command's shape. byteDaRisposta
 * reads a read reply's value through ConvertiCifraHex.
 */
#include "ProtocolloGate.h"

namespace cards {

namespace {
char xorDi(const QByteArray& bytes, qsizetype fine) {
    char x = 0;
    for (qsizetype i = 0; i < fine; ++i)
        x = static_cast<char>(x ^ bytes[i]);
    return x;
}
char alzato(char x) {
    // 1 and 5 are the values of SOH and ENQ. Raising them to 2 and 6 means a check byte never
    // equals a framing byte.
    return (x == 1 || x == 5) ? static_cast<char>(x + 1) : x;
}
} // namespace

char CarattereControllo(const QByteArray& bytes) {
    return alzato(xorDi(bytes, bytes.size()));
}

QByteArray TramaGate(const QString& comando) {
    QByteArray trama;
    trama += SOH;
    trama += comando.toLatin1();
    trama += ENQ;
    // The XOR covers every byte appended so far, SOH and ENQ included.
    trama += CarattereControllo(trama);
    return trama;
}

bool attesaLunga(const QString& comando) {
    const auto esadecimali = [&comando](int n) {
        for (int i = 0; i < n; ++i)
            if (!ConvertiCifraHex(comando[i]))
                return false;
        return true;
    };
    // A read is three hex digits and 'E' ("0C6E"); a write is five hex digits and 'F'. The size
    // test runs first, so esadecimali never indexes past the text. The digits must be upper case,
    // because ConvertiCifraHex accepts only those.
    const bool lettura = comando.size() == 4 && comando.endsWith(QLatin1Char('E')) && esadecimali(3);
    const bool scrittura = comando.size() == 6 && comando.endsWith(QLatin1Char('F')) && esadecimali(5);
    return !(comando == QLatin1String("Q") || lettura || scrittura);
}

bool rispostaCompleta(const QByteArray& raccolta) {
    // The size test keeps the index in range for a reply of 0 or 1 bytes.
    return raccolta.size() >= 2 && raccolta[raccolta.size() - 2] == ENQ;
}

bool rispostaValida(const QByteArray& raccolta) {
    const qsizetype primoEnq = raccolta.indexOf(ENQ);
    if (primoEnq < 0)
        return false;
    // The XOR runs through the first ENQ inclusive. A reply that holds an ENQ is never empty, so
    // back() below is always valid.
    const char x = xorDi(raccolta, primoEnq + 1);
    if (rispostaCompleta(raccolta))
        return alzato(x) == raccolta.back();
    if (raccolta.back() == ENQ)
        return x == 0;
    return false;
}

QString ConvertiByteHex(int valore) {
    // Only the low byte is kept, so -1 gives "FF" and 12 gives "0C".
    return QStringLiteral("%1").arg(valore & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

std::optional<int> ConvertiCifraHex(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return std::nullopt;
}

std::optional<int> byteDaRisposta(const QByteArray& risposta) {
    if (risposta.size() < 4)
        return std::nullopt;
    const auto alta = ConvertiCifraHex(QLatin1Char(risposta[2]));
    const auto bassa = ConvertiCifraHex(QLatin1Char(risposta[3]));
    if (!alta || !bassa)
        return std::nullopt;
    // Reads two upper-case hex digits at indexes 2 and 3: "3F" gives 3*16+15 = 63.
    return *alta * 16 + *bassa;
}

QString indirizzo(int addr) {
    // The width is a minimum. 0xC6 gives "0C6", but a wider value keeps all its digits.
    return QStringLiteral("%1").arg(addr, 3, 16, QLatin1Char('0')).toUpper();
}

} // namespace cards
