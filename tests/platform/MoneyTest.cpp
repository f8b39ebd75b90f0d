/*
 * Checks that amounts are held as whole cents: Italian text is read and written, doubles and
 * database values are rounded to the cent with halves going away from zero, sums come out the same
 * in any order, and splits keep their total. Each test walks a table of inputs and expected cents,
 * where an empty optional marks an input that must be refused. Presence is asserted before the
 * value is compared, so a refused input never reaches a dereference.
 */
#include "platform/Money.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>

using platform::Money;

namespace {

// Builds an amount from a raw count of cents, so the cases can be written as plain integers.
Money cents(qint64 c) {
    return Money::fromCents(c);
}

} // namespace

// A dot is accepted only as a thousands mark with groups of three digits. Digits past the cent are
// rounded: "1,005" is 100.5 cents and becomes 101, while "1,0049" is 100.49 cents and becomes 100.
TEST(MoneyTest, ReadsTheItalianFormat) {
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {"1.234,56", 123456},
        {"1234,56", 123456},
        {"12", 1200},
        {"12,", 1200},
        {"12,5", 1250},
        {"0,05", 5},
        {",5", 50},
        {",50", 50},
        {" 1.234.567,8 ", 123456780},
        {"-3", -300},
        {"-3,00", -300},
        {"1.500", 150000},
        {"007", 700},
        {"1,005", 101}, // beyond the cent: halves away from zero
        {"-1,005", -101},
        {"1,0049", 100},
        {"", std::nullopt},
        {" ", std::nullopt},
        {",", std::nullopt},
        {"-", std::nullopt},
        {"--3", std::nullopt},
        {"1.234,5x", std::nullopt},
        {"12.5", std::nullopt}, // "." only groups thousands
        {"1.23,4", std::nullopt},
        {"1234.567", std::nullopt},
        {"1.2345", std::nullopt},
        {"12,3,4", std::nullopt},
        {"12a", std::nullopt},
        {"1 234", std::nullopt},
        {"+3", std::nullopt},
        {QString::fromUtf8("\u0663"), std::nullopt}, // a digit of another script
        {"1234567890123456", std::nullopt},          // beyond any amount
    };
    for (const auto& [text, expected] : cases) {
        const auto read = Money::parse(text);
        // Stops this case on a mismatch, so a missing result is never dereferenced below.
        ASSERT_EQ(read.has_value(), expected.has_value()) << text.toStdString();
        if (expected) {
            EXPECT_EQ(read->cents(), *expected) << text.toStdString();
        }
    }
}

TEST(MoneyTest, WritesTheItalianFormat) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0,00"},
        {5, "0,05"},
        {50, "0,50"},
        {1205, "12,05"},
        {100000, "1.000,00"},
        {123456, "1.234,56"},
        {123456780, "1.234.567,80"},
        {-1, "-0,01"},
        {-123450, "-1.234,50"},
        {std::numeric_limits<qint64>::min(), "-92.233.720.368.547.758,08"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(cents(value).toString(), QString::fromLatin1(text)) << value;
        // Every value is checked for writing, and all but the minimum also for reading back, since
        // the minimum's magnitude is larger than the largest positive qint64.
        if (value != std::numeric_limits<qint64>::min()) {
            EXPECT_EQ(Money::parse(QString::fromLatin1(text)), cents(value)) << text;
        }
    }
}

TEST(MoneyTest, RoundsHalvesAwayFromZeroToTheCent) {
    // Rounding follows the decimal amount as written, not the binary double: 1.005 gives 101 even
    // though the double lies below it. -0.001 rounds to plain 0, and NaN, infinity and 1e300 are
    // refused.
    const std::pair<double, std::optional<qint64>> cases[] = {
        {33.335, 3334},
        {-33.335, -3334},
        {1.005, 101}, // the double lies just below 1.005, the amount written is 1.005
        {-1.005, -101},
        {2.675, 268},
        {0.125, 13},
        {-0.125, -13},
        {33.334, 3333},
        {999.999, 100000},
        {-0.001, 0},
        {1234.56, 123456},
        {0.1 + 0.2, 30},
        {12345678901.23, 1234567890123},
        {-0.29, -29},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {1e300, std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        const auto amount = Money::fromDouble(value);
        ASSERT_EQ(amount.has_value(), expected.has_value()) << value;
        if (expected) {
            EXPECT_EQ(amount->cents(), *expected) << value;
        }
    }
    // Whole units are rounded the same way: 12,50 gives 13, 12,49 gives 12, and -12,50 gives -13.
    EXPECT_EQ(cents(1250).roundedUnits(), 13);
    EXPECT_EQ(cents(1249).roundedUnits(), 12);
    EXPECT_EQ(cents(-1250).roundedUnits(), -13);
}

TEST(MoneyTest, SumsDoNotDependOnOrder) {
    // Stored amounts with a third decimal: as doubles, these give 100,31 added one way and 100,30
    // the other; as amounts each counts 33,34 and the total is the same both ways.
    std::vector<QVariant> stored{33.335, 33.335, 33.335, 0.10, 0.20};
    // value() throws if a stored value cannot be read; every value in this list is readable.
    const auto total = [](const std::vector<QVariant>& values) {
        Money sum;
        for (const QVariant& v : values)
            sum += Money::fromDatabase(v).value();
        return sum;
    };
    const Money forward = total(stored);
    std::reverse(stored.begin(), stored.end());
    EXPECT_EQ(total(stored), forward);
    // Each 33.335 counts as 3334 cents, so 3 × 3334 + 10 + 20 = 10032, which is 100,32.
    EXPECT_EQ(forward.toString(), "100,32");
}

// Leftover cents go one each to the first instalments. For example, 10000 in 3 parts is 3333 with
// 1 left over, so the first part gets 3334, and 2 in 3 parts gives 1, 1, 0. Zero or negative parts
// give an empty list, and the total is not checked then.
TEST(MoneyTest, SplitsIntoInstalmentsKeepingTheTotal) {
    struct Case {
        qint64 amount;
        int parts;
        std::vector<qint64> instalments;
    } const cases[] = {
        {10000, 3, {3334, 3333, 3333}},
        {-10000, 3, {-3334, -3333, -3333}},
        {2, 3, {1, 1, 0}},
        {10001, 4, {2501, 2500, 2500, 2500}},
        {1000, 1, {1000}},
        {0, 2, {0, 0}},
        {1000, 0, {}},
        {1000, -2, {}},
    };
    for (const Case& c : cases) {
        std::vector<qint64> got;
        for (const Money& m : cents(c.amount).split(c.parts))
            got.push_back(m.cents());
        EXPECT_EQ(got, c.instalments) << c.amount << " in " << c.parts;
        if (!got.empty()) {
            EXPECT_EQ(std::accumulate(got.begin(), got.end(), qint64{0}), c.amount);
        }
    }
}

// Whole numbers and booleans count as units, with true giving 100 cents. Text is trimmed and read
// in the C format. A null, an invalid value or empty text is refused.
TEST(MoneyTest, DatabaseValuesAreReadAndWrittenToTheCent) {
    const std::pair<QVariant, std::optional<qint64>> cases[] = {
        {QVariant(12), 1200},
        {QVariant(qlonglong(-7)), -700},
        {QVariant(12.345), 1235},
        {QVariant(true), 100},
        {QVariant(QStringLiteral(" 12.5 ")), 1250},
        {QVariant(QStringLiteral("12,5")), std::nullopt}, // stored numbers are in the C format
        {QVariant(QStringLiteral("abc")), std::nullopt},
        {QVariant(), std::nullopt},
        {QVariant(QMetaType(QMetaType::Double)), std::nullopt},
        {QVariant(QString()), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        const auto amount = Money::fromDatabase(value);
        ASSERT_EQ(amount.has_value(), expected.has_value()) << value.toString().toStdString();
        if (expected) {
            EXPECT_EQ(amount->cents(), *expected) << value.toString().toStdString();
        }
    }
    // Writing gives a double that is already rounded to the cent (33.34), and reading it back
    // gives exactly 3334 cents.
    const QVariant written = Money::fromDouble(33.335)->toDatabase();
    EXPECT_EQ(written.typeId(), QMetaType::Double);
    EXPECT_EQ(written.toDouble(), 33.34);
    EXPECT_EQ(Money::fromDatabase(written), cents(3334));
}
