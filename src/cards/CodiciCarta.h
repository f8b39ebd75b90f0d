#pragma once
// The card's codes: the values the program gives every card (initial passwords, the reset form of
// type 1, the fixed byte of type-2 passwords, the three fixed bytes, the derivation key), read from
// the settings with the factory values as defaults, and the three keyed derivations. None of these
// values is ever logged or shown. The derivations are pinned by the tests: a change would lock every
// card already issued.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace cards {

struct CodiciCarta {
    QString passwordInizialeTipo1 = QStringLiteral("FFFF");
    QString passwordInizialeTipo2 = QStringLiteral("5A9C47");
    QString ripristinoTipo1 = QStringLiteral("Y3177YTMTM"); // the type-1 reset command, whole
    int byteFissoTipo2 = 0x3C;                              // third byte of a type-2 password
    std::array<int, 3> campoFisso{0x52, 0xA7, 0x19};        // written at 0C0-0C2
    QByteArray chiave = QByteArrayLiteral("desk-card/7Fq2-Lm9x-Ve04-Tz8R");
};

// The settings file's section for them; keys as the record's names in upper camel case.
inline constexpr const char* kSezioneCodici = "CodiciCarta";
// The codes as the settings file gives them: a missing file, a file without the section, and a key
// missing or left empty keep the factory values. The section is read whole, not as the first of its
// name with the first of each key. Nothing, with the reason for the operator in `errore`, when the
// file is there but cannot be read, when a line names the section without being its header
// ("[CodiciCarta" without its "]", "[[CodiciCarta]", "(CodiciCarta)", full-width brackets, a
// no-break space before the "["), when the section's header is there twice, when a line of the
// section is neither a key, a comment nor blank ("Chiave abc"), when a key is none of the six
// (names compared without regard to case: "Chaive", an invisible character in the name) or is
// given twice (an empty copy too), or when a key holds a value that does not fit (longer than 255
// characters included): the factory codes in place of the site's would have every card refuse its
// password, each refusal costing one of the card's tries.
std::optional<CodiciCarta> leggiCodiciCarta(const QString& fileImpostazioni, QString* errore);

// PasswordCartaDerivata from card bytes 062, 063, 064, 03A, 03B, 0AD, 0AE (that order): two bytes.
std::array<int, 2> derivaPasswordCarta(const std::array<int, 7>& bytes, const QByteArray& chiave);
// CodiceControlloCarta from 05D, 05E, 062, 063, 064, 065, 040, 041, 042 (that order): seven bytes.
std::array<int, 7> derivaCodiceControllo(const std::array<int, 9>& bytes, const QByteArray& chiave);
// CampoControlloPrepagato from the PIN's five digits (each digit's value): two bytes, never FF FF,
// which marks a card with no PIN.
std::array<int, 2> derivaControlloPrepagato(const std::array<int, 5>& cifre, const QByteArray& chiave);
// The PIN as typed, made five digits with leading zeros (the last five of "00000" + text); nothing
// when those five are not all digits.
std::optional<std::array<int, 5>> cifrePin(const QString& pin);

// The site number as the site code: hex digits h1 h2 h3 h4 returned h2 h1 h4 h3.
QString CalcolaCodiceChip(quint16 numeroId);
// The inverse; nothing unless the code (taken in upper case) is four hex digits.
std::optional<quint16> CalcolaNumeroID(const QString& codiceChip);
// The settings' CodiceChip in upper case when it is a site code, else nothing.
std::optional<QString> codiceChipValido(const QString& codiceChip);

// Amounts on the card: cents as six hex digits, three bytes big-endian; FF FF FF is no credit.
std::optional<std::array<int, 3>> byteCredito(qint64 centesimi); // nothing beyond 24 bits or below 0
qint64 centesimiDaByte(const std::array<int, 3>& bytes);
// A date as century, year, month, day bytes (BCD: the decimal digits sent as hex digits).
std::array<int, 4> byteData(const QDate& data);
// A decimal digit pair read as BCD: "25" is the byte 0x25.
int bcd(int valore);

} // namespace cards
