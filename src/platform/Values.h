#pragma once
// What a stored or computed value is, decided in one place for the data controls, the report
// engine and the helpers: empty, a number, a truth value, a run of digits.
#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

namespace platform {

// Empty: no value, a null of any type, or a null text.
bool isNullValue(const QVariant& value);
// Held as a number (Booleans included); text is never a number here, whatever it reads.
bool isNumber(const QVariant& value);
// A value as a number: Booleans 1 and 0, numbers as they are, text written in the C format ("12.5",
// blanks around allowed). Nothing for an empty value or text that is no number.
std::optional<double> numberOf(const QVariant& value);
// Two values are the same for a find by field: empty matches only empty, a number compares as a
// number with anything that reads as one, otherwise text without regard to case.
bool valuesEqual(const QVariant& a, const QVariant& b);
// A value as a condition: a number is true when not zero, an empty value is false, anything else
// as the variant converts it.
bool truthOf(const QVariant& value);

// Names (columns, sections, keys) are the same whatever their case.
inline bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A number as a 16-bit whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4);
// nothing when it is not finite or does not fit.
std::optional<qint16> int16HalfEven(double value);

// Only the ASCII digits 0-9: other scripts' digits are not read as numbers anywhere.
constexpr bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}
// A non-empty text of ASCII digits only.
bool allDigits(QStringView text);

// How a column stores what is written to it, from its declared type.
enum class ColumnStorage { Integer, Real, Text, Other };
// A value as a column of that storage keeps it: empty stays empty, Booleans become 1 and 0 in any
// but a text column, text for a number column is read as a number (C format; whole numbers stay
// whole in an integer column) and blank text becomes empty. Nothing when a number column is given
// text that is no number.
std::optional<QVariant> valueForColumn(const QVariant& value, ColumnStorage storage);

} // namespace platform
