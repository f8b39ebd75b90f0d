/*
 * Checks the platform value helpers table by table: how a QVariant reads as null, as a number, as
 * a numeric value and as a condition; which characters count as digits; and what a value becomes
 * for a column of a given storage kind. Each table row goes through every helper in turn, and a
 * mismatch is reported with the value's text and type, so one bad row does not hide the others.
 */
#include "platform/Values.h"

#include <gtest/gtest.h>

using namespace platform;

// Null and number are independent: a null of a number type is both, empty text is neither null nor
// a number yet is false, and text that parses gives a value without being a number. Truth follows
// the value when there is one, else any non-empty text is true, so "12,5" and "abc" are true.
TEST(ValuesTest, NumbersAndConditions) {
    struct Case {
        QVariant value;
        bool null, number;
        std::optional<double> asNumber;
        bool truth;
    } const cases[] = {
        {QVariant(), true, false, std::nullopt, false},
        {QVariant(QMetaType(QMetaType::Int)), true, true, std::nullopt, false}, // a null of a number type
        {QVariant(QString()), true, false, std::nullopt, false},
        {QVariant(QStringLiteral("")), false, false, std::nullopt, false},
        {QVariant(true), false, true, 1.0, true},
        {QVariant(false), false, true, 0.0, false},
        {QVariant(0), false, true, 0.0, false},
        {QVariant(qlonglong(-3)), false, true, -3.0, true},
        {QVariant(2.5), false, true, 2.5, true},
        {QVariant(QStringLiteral(" 12.5 ")), false, false, 12.5, true}, // text reads, but is no number
        {QVariant(QStringLiteral("0")), false, false, 0.0, false},
        {QVariant(QStringLiteral("12,5")), false, false, std::nullopt, true},
        {QVariant(QStringLiteral("abc")), false, false, std::nullopt, true},
        {QVariant(QStringLiteral("true")), false, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        // typeName() is null for an invalid QVariant, hence the "no type" fallback in the label.
        const char* type = c.value.typeName();
        const std::string name = c.value.toString().toStdString() + " (" + (type ? type : "no type") + ")";
        EXPECT_EQ(isNullValue(c.value), c.null) << name;
        EXPECT_EQ(isNumber(c.value), c.number) << name;
        EXPECT_EQ(numberOf(c.value), c.asNumber) << name;
        EXPECT_EQ(truthOf(c.value), c.truth) << name;
    }
}

// QChar::isDigit accepts digits of other scripts, which is why isDigit here keeps to ASCII 0 to 9
// and allDigits also refuses the empty string.
TEST(ValuesTest, DigitsAreAsciiOnly) {
    EXPECT_TRUE(allDigits(u"0123456789"));
    EXPECT_FALSE(allDigits(u""));
    EXPECT_FALSE(allDigits(u"12a"));
    EXPECT_FALSE(allDigits(u" 12"));
    EXPECT_FALSE(allDigits(u"\u0661\u0662")); // Arabic-Indic
    EXPECT_FALSE(allDigits(u"\uFF11"));       // full-width 1
    EXPECT_FALSE(isDigit(QChar(u'\u0966')));  // Devanagari 0
    EXPECT_TRUE(QChar(u'\u0966').isDigit());  // which Qt would take for a digit
}

TEST(ValuesTest, ValuesAreConvertedForTheirColumn) {
    using S = ColumnStorage;
    struct Case {
        QVariant value;
        S storage;
        // nullopt means the value is refused for that column, not stored as null.
        std::optional<QVariant> stored;
    } const cases[] = {
        {QVariant(true), S::Integer, QVariant(1)},
        {QVariant(false), S::Real, QVariant(0)},
        {QVariant(true), S::Other, QVariant(1)},
        {QVariant(true), S::Text, QVariant(true)},
        {QVariant(QStringLiteral(" 12 ")), S::Integer, QVariant(qlonglong(12))},
        {QVariant(QStringLiteral("12.5")), S::Integer, QVariant(12.5)},
        {QVariant(QStringLiteral("12.5")), S::Real, QVariant(12.5)},
        {QVariant(QStringLiteral("   ")), S::Real, QVariant()},
        {QVariant(QStringLiteral("abc")), S::Real, std::nullopt},
        {QVariant(QStringLiteral("12,5")), S::Integer, std::nullopt},
        {QVariant(QStringLiteral("abc")), S::Text, QVariant(QStringLiteral("abc"))},
        {QVariant(QStringLiteral("abc")), S::Other, QVariant(QStringLiteral("abc"))},
        {QVariant(7.25), S::Integer, QVariant(7.25)},
        {QVariant(), S::Integer, QVariant()},
    };
    // A bool becomes 0 or 1 unless the column is Text; numeric text is trimmed and parsed, and
    // "12.5" for an Integer column stays 12.5 rather than being cut; blank text becomes null.
    for (const Case& c : cases) {
        const auto stored = valueForColumn(c.value, c.storage);
        const std::string name = c.value.toString().toStdString() + " as " + std::to_string(int(c.storage));
        // Asserting here keeps an empty optional from being dereferenced, and type ids are
        // compared too, so that for the " 12 " row a qlonglong 12 is told apart from an int 12.
        ASSERT_EQ(stored.has_value(), c.stored.has_value()) << name;
        if (c.stored) {
            EXPECT_EQ(stored->typeId(), c.stored->typeId()) << name;
            EXPECT_EQ(*stored, *c.stored) << name;
        }
    }
}
