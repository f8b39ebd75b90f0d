// The prepaid rules without the card: what the operator types and how values are shown.
#include "cards/Prepagato.h"

#include <gtest/gtest.h>

using namespace cards;
using platform::Money;

// A PIN is ASCII digits only, leading zeros allowed, worth at most 65535. Spaces, signs, letters
// and the full-width zero are refused, and so is the empty string.
TEST(PrepaidRulesTest, PinIsDigitsUpToSixteenBits) {
    const struct {
        const char* typed;
        bool valid;
    } cases[] = {{"42", true},     {"00042", true},  {"000042", true}, {"65535", true},     {"0", true},
                 {"65536", false}, {"99999", false}, {"", false},      {" ", false},        {"a", false},
                 {"4 2", false},   {"-1", false},    {"０", false},    {"0000065535", true}};
    for (const auto& c : cases)
        EXPECT_EQ(pinValido(QString::fromUtf8(c.typed)), c.valid) << c.typed;
}

// The amount uses "." for thousands and "," for cents: "1.000,00" is 1000 units and "12,05" is
// 1205 cents.
TEST(PrepaidRulesTest, RechargeAmountIsWhatTheAmountBoxWrites) {
    EXPECT_EQ(importoRicarica(QStringLiteral("1.000,00")), Money::fromUnits(1000));
    EXPECT_EQ(importoRicarica(QStringLiteral("12,05")), Money::fromCents(1205));
    EXPECT_EQ(importoRicarica(QStringLiteral("150")), Money::fromUnits(150));
    // Text that is malformed, negative or not a number gives no amount.
    for (const char* bad : {"", "-5", "1.00,0", "12,0x", "abc", "1,2,3"})
        EXPECT_FALSE(importoRicarica(QLatin1String(bad))) << bad;
}

TEST(PrepaidRulesTest, CardNumberBytesReadAsDecimalText) {
    // Each byte's two hex digits are read as decimal text, so 0x23 gives 23. Where a digit is A–F
    // the expected values keep only the digits before it: 0x1A gives 1 and 0x0A gives 0.
    const int cases[][2] = {{0x23, 23}, {0x00, 0}, {0x0A, 0}, {0x1A, 1}, {0x99, 99}, {0x01, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(valoreByteNumero(c[0]), c[1]) << c[0];
}

TEST(PrepaidRulesTest, AmountsAsTheWindowsShowThem) {
    // A credit has at least two whole digits ("05,00"), while testoImporto shows "0,00".
    EXPECT_EQ(testoCredito(Money::fromUnits(5)), QStringLiteral("05,00"));
    EXPECT_EQ(testoCredito(Money::fromCents(1234)), QStringLiteral("12,34"));
    EXPECT_EQ(testoCredito(Money::fromUnits(150)), QStringLiteral("150,00"));
    EXPECT_EQ(testoCredito(Money()), QStringLiteral("00,00"));
    EXPECT_EQ(testoImporto(Money()), QStringLiteral("0,00"));
    // The amount is right-aligned after the bar: "150,00" gets three spaces and "99999,00" one, so
    // both lines are the same width.
    EXPECT_EQ(rigaStorico(QStringLiteral("05/03/2024"), Money::fromUnits(150)),
              QStringLiteral("   05/03/2024   |   150,00 euro"));
    EXPECT_EQ(rigaStorico(QStringLiteral("05/03/2024"), Money::fromUnits(99999)),
              QStringLiteral("   05/03/2024   | 99999,00 euro"));
    EXPECT_EQ(testoConteggio(0), QStringLiteral("Nessuna operazione di ricarica effettuata."));
    EXPECT_EQ(testoConteggio(3), QStringLiteral("Numero di operazioni di ricarica effettuate: 3"));
}

// Each wrong PIN shifts a mask of low ones down one bit: 0xFF, 0x7F and so on to 0x01, then 0x00.
TEST(PrepaidRulesTest, WrongPinShiftsTheMaskDown) {
    int mask = 0xFF;
    for (int left = 7; left >= 1; --left) {
        const TentativoSbagliato t = dopoPinSbagliato(mask);
        EXPECT_EQ(t.nuovaMaschera, mask >> 1);
        mask = t.nuovaMaschera;
    }
    EXPECT_EQ(dopoPinSbagliato(0x01).nuovaMaschera, 0x00);
    // 0x55 has gaps in its ones; it gives 0x00 and no text, not the 0x2A a plain shift would give.
    const TentativoSbagliato altro = dopoPinSbagliato(0x55);
    EXPECT_EQ(altro.nuovaMaschera, 0x00);
    EXPECT_TRUE(altro.testo.isEmpty());
}
