#include "Dates.h"

#include "Clock.h"
#include "Values.h"

#include <QStringList>
#include <algorithm>
#include <iterator>

namespace platform {

namespace {

const QString kIsoFormat = QStringLiteral("yyyy-MM-dd");

// The number at the start of a text, as far as its digits go (after leading blanks); 0 for none.
int leadingNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    int n = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        n = n * 10 + (text[i].unicode() - '0');
        if (n > 9999)
            return n; // well beyond any month
    }
    return n;
}

// Day, month and optional year, each all digits; the year of one or two digits falls in 1930-2029.
std::optional<QDate> convert(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        if (!allDigits(p) || p.size() > (i == 2 ? 4 : 2))
            return std::nullopt;
        values[i] = p.toInt();
    }
    int year = 0;
    if (parts.size() == 2) {
        year = clock().today().year(); // asked only when the year is left out: it reads the time zone
    } else {
        const qsizetype yearDigits = parts[2].trimmed().size();
        if (yearDigits == 3)
            return std::nullopt;
        year = values[2];
        if (yearDigits <= 2)
            year += year < 30 ? 2000 : 1900;
        else if (year < 100)
            return std::nullopt;
    }
    const QDate date(year, values[1], values[0]);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

bool isDayFirstDate(const QString& text) {
    if (text.isEmpty())
        return true;
    const qsizetype p = text.indexOf(QLatin1Char('/'));
    if (p < 0)
        return false;
    // The month is read from as many characters after the first "/" as precede it.
    const int month = leadingNumber(QStringView(text).mid(p + 1, p + 1));
    if (month < 1 || month > 12)
        return false;
    return convert(text).has_value();
}

std::optional<QDate> readDayFirstDate(const QString& text) {
    if (text.trimmed().isEmpty() || !isDayFirstDate(text))
        return std::nullopt;
    return convert(text);
}

QString showDate(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

std::optional<QString> isoDayFirst(const QString& text) {
    // Read and turned round by hand: every date box of every record shown and every date cell of a
    // report go through here, and the format parser costs as much as the rest of the box.
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    int value[8];
    int n = 0;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value[n++] = c - u'0';
    }
    const QDate date(value[0] * 1000 + value[1] * 100 + value[2] * 10 + value[3], value[4] * 10 + value[5],
                     value[6] * 10 + value[7]);
    if (!date.isValid())
        return text;
    const QChar shown[10] = {text.at(8),       text.at(9), QLatin1Char('/'), text.at(5), text.at(6),
                             QLatin1Char('/'), text.at(0), text.at(1),       text.at(2), text.at(3)};
    return QString(shown, 10);
}

QString storedDateText(const QVariant& stored) {
    if (stored.isNull())
        return {};
    const QString text = stored.toString();
    if (const std::optional<QString> shown = isoDayFirst(text))
        return *shown;
    const QDate date = QDate::fromString(text, kIsoFormat);
    return date.isValid() ? showDate(date) : text;
}

std::optional<QString> dateToStore(const QString& typed) {
    const std::optional<QDate> date = readDayFirstDate(typed.trimmed());
    if (!date)
        return std::nullopt;
    return date->toString(kIsoFormat);
}

} // namespace platform
