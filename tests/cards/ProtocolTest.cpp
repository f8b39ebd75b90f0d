// The wire format and the card codes, without a device.
#include "cards/CodiciCarta.h"
#include "cards/Magnetica.h"
#include "cards/OperazioniChip.h"
#include "cards/ProtocolloGate.h"

#include <gtest/gtest.h>

using namespace cards;

namespace {
// Builds a byte array from int values, one char each, so test frames can be written as numbers.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (const int v : values)
        b += static_cast<char>(v);
    return b;
}
} // namespace

TEST(GateFrame, FramesAndCheckBytes) {
    // The check byte is the XOR of the bytes before it: 0x01 ^ 0x51 ^ 0x05 = 0x55.
    EXPECT_EQ(TramaGate(QStringLiteral("Q")), bytes({0x01, 0x51, 0x05, 0x55}));
    // XOR 0 goes out as 0; 1 and 5 are raised to 2 and 6.
    const struct {
        const char* command;
        int check;
    } cases[] = {{"03BE", 0x00}, {"05EE", 0x02}, {"0C7E", 0x06}};
    for (const auto& c : cases) {
        const QByteArray f = TramaGate(QLatin1String(c.command));
        EXPECT_EQ(static_cast<unsigned char>(f.back()), c.check) << c.command;
    }
    const QByteArray presentazione = TramaGate(QStringLiteral("H5A9C47"));
    EXPECT_EQ(presentazione.back(), 'A');
    // The password commands wait long, whatever their frame's length; the rest short.
    for (const char* lunga : {"H5A9C47", "HFFFF", "P0000N1234", "P00003CN5A9C47", "Y3177YTMTM"})
        EXPECT_TRUE(attesaLunga(QLatin1String(lunga))) << lunga;
    for (const char* breve : {"Q", "03BE", "0C7FFF"})
        EXPECT_FALSE(attesaLunga(QLatin1String(breve))) << breve;
}

TEST(GateFrame, RepliesJudged) {
    // A correct reply: STX, 'Y', ENQ and their XOR as the check byte.
    const QByteArray good = bytes({0x02, 'Y', 0x05}) + CarattereControllo(bytes({0x02, 'Y', 0x05}));
    EXPECT_TRUE(rispostaCompleta(good));
    EXPECT_TRUE(rispostaValida(good));
    QByteArray wrong = good;
    // Flipping one bit of the check byte makes the reply invalid.
    wrong.back() = static_cast<char>(wrong.back() ^ 0x20);
    EXPECT_FALSE(rispostaValida(wrong));
    // Ending at ENQ: accepted only when the XOR through it is 0.
    EXPECT_TRUE(rispostaValida(bytes({'Y' ^ 0x05, 'Y', 0x05})));
    // This ends at ENQ, but the XOR through the ENQ is 0x02 ^ 'Y' ^ 0x05, which is not 0, so it is
    // refused.
    EXPECT_FALSE(rispostaValida(bytes({0x02, 'Y', 0x05})));
    EXPECT_FALSE(rispostaValida(QByteArray()));
    EXPECT_FALSE(rispostaValida(QByteArray("YN")));
}

TEST(GateFrame, ByteReadPositions) {
    const struct {
        const char* reply;
        std::optional<int> value;
    } cases[] = {{"\x02Y0F", 15},           {"\x02YA0", 160},          {"\x02YFF", 255},
                 {"\x02YG1", std::nullopt}, {"\x02Ya0", std::nullopt}, {"\x02Y0", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(byteDaRisposta(QByteArray(c.reply)), c.value) << c.reply;
}

TEST(CardCodes, SiteCodeBothWays) {
    const struct {
        quint16 number;
        const char* code;
    } cases[] = {{4660, "2143"}, {65535, "FFFF"}, {40000, "C904"}, {32768, "0800"}, {0, "0000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CalcolaCodiceChip(c.number), QLatin1String(c.code));
        EXPECT_EQ(CalcolaNumeroID(QLatin1String(c.code)), c.number) << c.code;
    }
    // Taken in upper case; anything but four hex digits is no site code.
    EXPECT_EQ(CalcolaNumeroID(QStringLiteral("c904")), 40000);
    for (const char* bad : {"", "214", "21435", "21G3", " 214"})
        EXPECT_EQ(CalcolaNumeroID(QLatin1String(bad)), std::nullopt) << bad;
}

TEST(CardCodes, CreditAndDateBytes) {
    // Credit in cents as three big-endian bytes: 1234 is 0x0004D2, and 0x002710 reads as 10000.
    EXPECT_EQ(byteCredito(1234), (std::array<int, 3>{0x00, 0x04, 0xD2}));
    EXPECT_EQ(centesimiDaByte({0x00, 0x27, 0x10}), 10000);
    // Three 0xFF bytes, as on an unwritten card, read as no credit.
    EXPECT_EQ(centesimiDaByte({0xFF, 0xFF, 0xFF}), 0);
    // Values outside 0 to 0xFFFFFF have no byte form.
    EXPECT_EQ(byteCredito(0xFFFFFF + 1), std::nullopt);
    EXPECT_EQ(byteCredito(-1), std::nullopt);
    // The date's decimal digits are written as hex digits, two to a byte: 2024-03-05 becomes 20 24
    // 03 05.
    EXPECT_EQ(byteData(QDate(2024, 3, 5)), (std::array<int, 4>{0x20, 0x24, 0x03, 0x05}));
    EXPECT_EQ(byteData(QDate(1999, 12, 31)), (std::array<int, 4>{0x19, 0x99, 0x12, 0x31}));
}

// The derivations are pinned: a change here would lock every card already issued.
TEST(CardCodes, DerivationsArePinned) {
    // The expected values are fixed outputs for the default key, so any change to a derivation
    // fails this test.
    const CodiciCarta c;
    EXPECT_EQ(derivaPasswordCarta({0x00, 0x42, 0x05, 0x11, 0x22, 0x33, 0x44}, c.chiave),
              (std::array<int, 2>{0x8F, 0x2C}));
    EXPECT_EQ(derivaCodiceControllo({0x21, 0x43, 0x00, 0x42, 0x05, 0x03, 0x00, 0x01, 0x7F}, c.chiave),
              (std::array<int, 7>{0x3D, 0xCE, 0xFD, 0xD2, 0x17, 0x67, 0xD2}));
    EXPECT_EQ(derivaControlloPrepagato({1, 2, 3, 4, 5}, c.chiave), (std::array<int, 2>{0xD5, 0x5A}));
    // Another key gives other values.
    EXPECT_NE(derivaPasswordCarta({0x00, 0x42, 0x05, 0x11, 0x22, 0x33, 0x44}, "altra"),
              derivaPasswordCarta({0x00, 0x42, 0x05, 0x11, 0x22, 0x33, 0x44}, c.chiave));
}

TEST(CardCodes, PinBytesNeverMarkNoPin) {
    const CodiciCarta c;
    // Steps of 7 cover about 14,300 PINs below 100000. None of them may produce the 0xFF 0xFF
    // pair.
    for (int pin = 0; pin < 100000; pin += 7) {
        const auto b = derivaControlloPrepagato(*cifrePin(QString::number(pin)), c.chiave);
        ASSERT_FALSE(b[0] == 0xFF && b[1] == 0xFF) << pin;
    }
    // The PIN is zero-padded on the left to five digits, and anything that is not a digit gives
    // none.
    EXPECT_EQ(cifrePin(QStringLiteral("42")), (std::array<int, 5>{0, 0, 0, 4, 2}));
    EXPECT_EQ(cifrePin(QStringLiteral("12a45")), std::nullopt);
}

TEST(CardCodes, PasswordMessages) {
    // The number of tries left is the number of set bits: 0x07 gives 3 and 0x7F gives 7. A zero
    // mask means the card is no longer usable.
    EXPECT_EQ(messaggioPasswordSbagliata(0x07),
              QStringLiteral("Password sbagliata. Sono rimasti 3 tentativi"));
    EXPECT_EQ(messaggioPasswordSbagliata(0x7F),
              QStringLiteral("Password sbagliata. Sono rimasti 7 tentativi"));
    EXPECT_EQ(messaggioPasswordSbagliata(0x00),
              QStringLiteral("Password sbagliata. I tentativi sono finiti. Carta non più utilizzabile"));
}

TEST(CardView, WeekdaysAndBands) {
    const std::array<bool, 7> soloLunedi{true, false, false, false, false, false, false};
    // Bit 6 is the first day and bit 0 the seventh: 0x40 is Monday only and 0x01 the last day
    // only.
    EXPECT_EQ(giorniDaMaschera(0x40), soloLunedi);
    EXPECT_EQ(giorniDaMaschera(0x7F), (std::array<bool, 7>{true, true, true, true, true, true, true}));
    EXPECT_EQ(giorniDaMaschera(0x01), (std::array<bool, 7>{false, false, false, false, false, false, true}));
    // Two bytes per band, hour then minute: 0x08 0x30 is "08:30".
    const auto f = fasceDaByte({0x08, 0x30, 0x12, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0x00, 0xFF, 0xFF});
    EXPECT_EQ(f[0].testo, QStringLiteral("08:30"));
    EXPECT_EQ(f[1].testo, QStringLiteral("12:00"));
    EXPECT_TRUE(f[0].abilitato && f[1].abilitato);
    // Bands 2 and 3, whose four bytes are all 0xFF, show "##:##" and are off. Band 5 is 0xFF 0xFF
    // too, but bands 4 and 5 also hold written bytes.
    EXPECT_EQ(f[2].testo, QStringLiteral("##:##"));
    EXPECT_EQ(f[3].testo, QStringLiteral("##:##"));
    EXPECT_FALSE(f[2].abilitato || f[3].abilitato);
    // A band with some bytes written is shown as it stands.
    EXPECT_EQ(f[5].testo, QStringLiteral("FF:FF"));
}

TEST(MagneticTrack, Track2AndReplies) {
    const struct {
        const char* badge;
        const char* application;
        const char* track;
    } cases[] = {
        {"25", "1234", "0025001234"}, {"", "123456", "0000123456"}, {" 123456 ", "9876543", "3456876543"}};
    for (const auto& c : cases)
        EXPECT_EQ(DatiTraccia2(QLatin1String(c.badge), QLatin1String(c.application)), QLatin1String(c.track));
    const QByteArray w = comandoScritturaStrisciata(QStringLiteral("0025001234"));
    EXPECT_EQ(w, QByteArray("\x1bw\x1bs\x1b\x02") + "0025001234?\x1c");
    // The swipe reply yields the card number "0025" and application "001234" from "0025001234",
    // once the leading characters are dropped.
    const auto s = letturaDaStrisciata(QByteArray("\x1bs;@@0025001234?0"));
    EXPECT_EQ(s.numeroCarta, QStringLiteral("0025"));
    EXPECT_EQ(s.applicazione, QStringLiteral("001234"));
    // The insertion reply drops "1520" and the line end before splitting.
    const auto i = letturaDaImbocco(QByteArray("15200025001234\r\n"));
    EXPECT_EQ(i.numeroCarta, QStringLiteral("0025"));
    EXPECT_EQ(i.applicazione, QStringLiteral("001234"));
}
