/*
 * Decides what a stored or computed value is. isNullValue and isNumber are the base tests:
 * numberOf and truthOf build on them, valuesEqual uses both to choose a numeric or a text
 * comparison, and valueForColumn uses them to shape a value for a column's storage.
 */
#include "Values.h"

#include <cmath>
#include <limits>

#include <QLocale>

namespace platform {

bool isNullValue(const QVariant& value) {
    // The text looked at where it is: a report's sort asks this of every pair of values it compares.
    return !value.isValid() || value.isNull() ||
           (value.typeId() == QMetaType::QString && static_cast<const QString*>(value.constData())->isNull());
}

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

std::optional<double> numberOf(const QVariant& value) {
    if (isNullValue(value))
        return std::nullopt;
    // Booleans are taken first, so true gives 1.0 and false 0.0.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    bool ok = false;
    const double d = value.toDouble(&ok);
    // A text that does not convert leaves ok false and gives nothing, not zero.
    if (!ok)
        return std::nullopt;
    return d;
}

bool truthOf(const QVariant& value) {
    if (isNullValue(value))
        return false;
    // A text that reads as a number counts by its number: "0" is false, while "abc" falls through
    // to the variant's own conversion.
    if (const auto d = numberOf(value))
        return *d != 0;
    return value.toBool();
}

bool allDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!isDigit(c))
            return false;
    return true;
}

std::optional<qint16> int16HalfEven(double value) {
    const double r = std::nearbyint(value); // the default rounding mode: halves to even
    // Written as a negated range test so that NaN, whose comparisons are all false, also gives
    // nothing; 40000.0 is out of range and gives nothing too.
    if (!(r >= std::numeric_limits<qint16>::min() && r <= std::numeric_limits<qint16>::max()))
        return std::nullopt;
    return static_cast<qint16>(r);
}

bool valuesEqual(const QVariant& a, const QVariant& b) {
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    // 12 and "12.0" are equal as numbers; 12 and "x" fall back to text, where they differ.
    if (isNumber(a) || isNumber(b)) {
        bool okA = false;
        bool okB = false;
        const double x = a.toDouble(&okA);
        const double y = b.toDouble(&okB);
        if (okA && okB)
            return x == y;
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

std::optional<QVariant> valueForColumn(const QVariant& value, ColumnStorage storage) {
    using S = ColumnStorage;
    if (isNullValue(value))
        return QVariant();
    if (value.typeId() == QMetaType::Bool)
        return storage != S::Text ? QVariant(value.toBool() ? 1 : 0) : value;
    const bool integer = storage == S::Integer;
    // Text and Other columns keep the value unchanged.
    if (!integer && storage != S::Real)
        return value;
    if (isNumber(value))
        return value;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return QVariant();
        bool ok = false;
        // A whole-number reading is tried first, so "12.5" fails it and is kept as the real 12.5
        // even in an integer column.
        if (integer) {
            const qlonglong n = text.toLongLong(&ok);
            if (ok)
                return QVariant(n);
        }
        const double d = QLocale::c().toDouble(text, &ok); // whatever the machine's locale
        if (ok)
            return QVariant(d);
    }
    // Reached by text that is no number and by any other non-number type, such as a date.
    return std::nullopt;
}

} // namespace platform
