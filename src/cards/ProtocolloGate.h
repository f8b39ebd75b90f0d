#pragma once
// The desk reader's wire format: the request frame, its check byte, the judgement of a reply, and
// the hex forms the card commands use. Plain functions on bytes.
#include <QByteArray>
#include <QString>
#include <optional>

namespace cards {

inline constexpr char SOH = 0x01;
inline constexpr char ENQ = 0x05;

// The XOR of the bytes, sent one higher when it is 1 or 5 (the reader keeps those two for itself).
char CarattereControllo(const QByteArray& bytes);
// SOH, the command, ENQ, the check byte.
QByteArray TramaGate(const QString& comando);
// The card takes longer over its password: presentations and changes (any command but the query, a
// byte read and a byte write) get the long first-answer time.
bool attesaLunga(const QString& comando);
// A collected reply is complete when its second-to-last byte is ENQ.
bool rispostaCompleta(const QByteArray& raccolta);
// Accepted: ENQ second-to-last and the raised XOR through the first ENQ equal to the last byte; or
// ENQ last and the plain XOR through it 0 (the reader leaves out a check byte of 0).
bool rispostaValida(const QByteArray& raccolta);

// A byte 0..255 as two upper-case hex digits (ConvertiByteHex and FormattaByteHex are one).
QString ConvertiByteHex(int valore);
inline QString FormattaByteHex(int valore) {
    return ConvertiByteHex(valore);
}
// "0".."9" and "A".."F" as 0..15; anything else has no value.
std::optional<int> ConvertiCifraHex(QChar carattere);
// The byte at positions 3-4 of a read reply; nothing when the reply is too short or those two are
// not upper-case hex digits.
std::optional<int> byteDaRisposta(const QByteArray& risposta);
// A three-hex-digit card address, for tables of addresses.
QString indirizzo(int addr);

} // namespace cards
