#pragma once
// Amounts of money, exact to the cent: a whole number of cents, so sums never depend on the order
// of their terms. Read and written in the Italian way ("1.234,56": "." groups the thousands, ","
// separates the decimals) by the program itself, never through the machine's locale.
#include <QString>
#include <QVariant>
#include <compare>
#include <optional>
#include <vector>

namespace platform {

class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }
    // Whole euros.
    static constexpr Money fromUnits(qint64 units) { return Money(units * 100); }
    // The value rounded to the cent, halves away from zero. The value is taken as the decimal it
    // was written as (its shortest form), so 1.005 gives 1,01 although the double lies just below.
    // Nothing for a value that is not finite or too large for cents.
    static std::optional<Money> fromDouble(double value);

    // An amount in the Italian format: an optional "-", the integer part with or without "."
    // between groups (1 to 3 digits, then groups of exactly three), an optional "," and decimals.
    // ",50", "12,", "-3" and "1.500" are amounts; blanks around are allowed. Decimals beyond the
    // cent round halves away from zero. Nothing for an empty or malformed text.
    static std::optional<Money> parse(const QString& text);

    // A value as the database holds it (a number, a Boolean, or text in the C format), rounded to
    // the cent. Nothing for a null or a value that is no number.
    static std::optional<Money> fromDatabase(const QVariant& value);
    // The value written to an amount column: the number of units with two decimals exactly.
    QVariant toDatabase() const;

    constexpr qint64 cents() const { return m_cents; }
    double toDouble() const { return static_cast<double>(m_cents) / 100.0; }
    // "1.234,56", "-0,50", "0,00"; without grouping "1234,56" (the "0.00" form of printed amounts).
    enum class Grouping { Thousands, None };
    QString toString(Grouping grouping = Grouping::Thousands) const;
    // Rounded to whole units, halves away from zero (12,50 -> 13; -12,50 -> -13).
    qint64 roundedUnits() const;

    // Split into `parts` instalments whose sum is the amount: each gets the amount divided in cents,
    // the remainder cents go one each to the first instalments (100,00 in 3: 33,34 33,33 33,33).
    // An empty list for fewer than one part.
    std::vector<Money> split(int parts) const;

    constexpr Money operator-() const { return Money(-m_cents); }
    constexpr Money& operator+=(Money other) {
        m_cents += other.m_cents;
        return *this;
    }
    constexpr Money& operator-=(Money other) {
        m_cents -= other.m_cents;
        return *this;
    }
    friend constexpr Money operator+(Money a, Money b) { return a += b; }
    friend constexpr Money operator-(Money a, Money b) { return a -= b; }
    friend constexpr Money operator*(Money a, qint64 times) { return Money(a.m_cents * times); }
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};

// The text an amount box shows after a typed key (a character code, 8 for backspace). Digits are
// appended and the integer part re-grouped without leading zeros, one "," may be typed, backspace
// removes the last character, any other key changes nothing. Nothing is appended once the text has
// `width` characters (0: no limit) or `decimals` decimals. With a width the text is right-aligned
// with blanks. Blanks around the current text are dropped.
QString amountBoxAfterKey(const QString& current, int key, int width, int decimals);

} // namespace platform
