#include "Money.h"

#include "ItalianNumbers.h"
#include "Values.h"

#include <QLocale>
#include <cmath>

namespace platform {

namespace {

// Amounts stay far below what cents in 64 bits can hold, so sums of many of them cannot overflow.
constexpr qsizetype kMaxIntegerDigits = 15;

// Units and decimals, digits only, rounded to the cent halves away from zero.
std::optional<Money> fromDecimal(bool negative, QStringView units, QStringView decimals) {
    while (units.size() > 1 && units.front() == u'0')
        units = units.mid(1);
    if (units.size() > kMaxIntegerDigits)
        return std::nullopt;
    qint64 cents = 0;
    for (const QChar c : units)
        cents = cents * 10 + (c.unicode() - u'0');
    for (qsizetype i = 0; i < 2; ++i)
        cents = cents * 10 + (i < decimals.size() ? decimals[i].unicode() - u'0' : 0);
    if (decimals.size() > 2 && decimals[2].unicode() >= u'5')
        ++cents;
    return Money::fromCents(negative ? -cents : cents);
}

} // namespace

std::optional<Money> Money::fromDouble(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // Most values lie far from a half cent: the scaled value then rounds as its decimal would.
    // Below 1e11 cents the scaling errs by less than 1e-4 of a cent, so the margin is safe.
    const double scaled = std::abs(value) * 100;
    const double whole = std::floor(scaled);
    if (scaled < 1e11 && std::abs(scaled - whole - 0.5) > 1e-4) {
        const auto cents = static_cast<qint64>(scaled - whole < 0.5 ? whole : whole + 1);
        return fromCents(value < 0 ? -cents : cents);
    }
    // The shortest text that reads back as the same double: the decimal the value was written as.
    const QString text = QString::number(std::abs(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QStringView view(text);
    return fromDecimal(value < 0, point < 0 ? view : view.left(point),
                       point < 0 ? QStringView() : view.mid(point + 1));
}

std::optional<Money> Money::parse(const QString& text) {
    QStringView t = QStringView(text).trimmed();
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t = t.mid(1);
    }
    const qsizetype comma = t.indexOf(u',');
    const QStringView whole = comma < 0 ? t : t.left(comma);
    const QStringView decimals = comma < 0 ? QStringView() : t.mid(comma + 1);
    if (whole.isEmpty() && decimals.isEmpty())
        return std::nullopt;
    if (!decimals.isEmpty() && !allDigits(decimals))
        return std::nullopt;

    QString digits;
    if (whole.contains(u'.')) {
        // Grouped: 1 to 3 digits, then groups of exactly three.
        qsizetype index = 0;
        for (const QStringView group : whole.tokenize(u'.')) {
            if (!allDigits(group) || (index == 0 ? group.size() > 3 : group.size() != 3))
                return std::nullopt;
            digits += group;
            ++index;
        }
    } else {
        if (!whole.isEmpty() && !allDigits(whole))
            return std::nullopt;
        digits = whole.toString();
    }
    return fromDecimal(negative, digits.isEmpty() ? QStringView(u"0") : QStringView(digits), decimals);
}

std::optional<Money> Money::fromDatabase(const QVariant& value) {
    if (!isNumber(value) && value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return fromUnits(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: {
        const qint64 units = value.toLongLong();
        if (units > 999'999'999'999'999LL || units < -999'999'999'999'999LL)
            return std::nullopt;
        return fromUnits(units);
    }
    default:
        break;
    }
    if (const auto d = numberOf(value))
        return fromDouble(*d);
    return std::nullopt;
}

QVariant Money::toDatabase() const {
    return QVariant(toDouble());
}

QString Money::toString(Grouping grouping) const {
    const quint64 magnitude = m_cents < 0 ? 0 - static_cast<quint64>(m_cents) : static_cast<quint64>(m_cents);
    const quint64 fraction = magnitude % 100;
    const QString units = QString::number(magnitude / 100);
    QString text = (grouping == Grouping::Thousands ? groupThousands(units) : units) + QLatin1Char(',') +
                   QLatin1Char(static_cast<char>('0' + fraction / 10)) +
                   QLatin1Char(static_cast<char>('0' + fraction % 10));
    if (m_cents < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

qint64 Money::roundedUnits() const {
    const qint64 magnitude = (m_cents < 0 ? -m_cents : m_cents) + 50;
    return m_cents < 0 ? -(magnitude / 100) : magnitude / 100;
}

std::vector<Money> Money::split(int parts) const {
    if (parts < 1)
        return {};
    const qint64 each = m_cents / parts;
    qint64 remainder = m_cents % parts; // same sign as the amount
    std::vector<Money> out(static_cast<size_t>(parts), Money(each));
    for (Money& part : out) {
        if (remainder == 0)
            break;
        const qint64 step = remainder > 0 ? 1 : -1;
        part.m_cents += step;
        remainder -= step;
    }
    return out;
}

QString amountBoxAfterKey(const QString& current, int key, int width, int decimals) {
    const QString t = current.trimmed();
    const qsizetype comma = t.indexOf(QLatin1Char(','));

    const auto align = [width](const QString& text) {
        return width > 0 && text.size() < width ? QString(width - text.size(), QLatin1Char(' ')) + text
                                                : text;
    };
    // The integer part being typed: its digits without grouping and leading zeros, grouped again;
    // "" stays "" so a text that begins with the comma keeps it.
    const auto compose = [](QStringView whole, const QString& rest) {
        QString digits;
        for (const QChar c : whole)
            if (isDigit(c))
                digits += c;
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return groupThousands(digits) + rest;
    };

    if (key == 8) {
        if (t.isEmpty())
            return current;
        const QString shorter = t.left(t.size() - 1);
        const qsizetype c = shorter.indexOf(QLatin1Char(','));
        return align(c < 0 ? compose(shorter, {}) : compose(QStringView(shorter).left(c), shorter.mid(c)));
    }
    const bool full = width > 0 && t.size() >= width;
    const bool decimalsDone = comma >= 0 && t.size() - comma - 1 >= decimals;
    if (full || decimalsDone)
        return current;
    if (key >= '0' && key <= '9') {
        const QChar c(static_cast<char16_t>(key));
        QString next = comma < 0 ? compose(t + c, {}) : compose(QStringView(t).left(comma), t.mid(comma) + c);
        // A digit after a leading comma gets its zero: ",5" is shown 0,5.
        if (next.startsWith(QLatin1Char(',')))
            next.prepend(QLatin1Char('0'));
        return align(next);
    }
    if (key == ',' && comma < 0)
        return align(t + QLatin1Char(','));
    return current;
}

} // namespace platform
