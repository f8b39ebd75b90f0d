/*
 * Judges the text of a masked date box: it is empty when only blanks, placeholders and separators
 * remain, and it is a date only when all ten places are typed. rifiutoDate picks the refusal text
 * from which of the two boxes was refused.
 */
#include "CaselleDate.h"

#include "platform/Dates.h"
#include "platform/Values.h"

namespace queries {

// An empty string counts as empty. One digit anywhere makes the box not empty.
bool casellaDataVuota(const QString& testo) {
    for (const QChar c : testo)
        if (c != QLatin1Char(' ') && c != QLatin1Char('_') && c != QLatin1Char('/'))
            return false;
    return true;
}

std::optional<QDate> dataCasella(const QString& testo) {
    const QString t = testo.trimmed();
    // dd/mm/yyyy exactly: the mask's ten places filled.
    if (t.size() != 10 || t[2] != QLatin1Char('/') || t[5] != QLatin1Char('/'))
        return std::nullopt;
    // These are the day, month and year places. For example, "12/__/2024" fails here on the
    // underscores.
    for (const int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!platform::isDigit(t[i]))
            return std::nullopt;
    return platform::readDayFirstDate(t);
}

bool casellaDataAccettabile(const QString& testo) {
    return casellaDataVuota(testo) || dataCasella(testo).has_value();
}

QString rifiutoDate(bool primaRifiutata, bool secondaRifiutata, const TestiDateRifiutate& testi) {
    if (primaRifiutata && secondaRifiutata)
        return QString::fromUtf8(testi.entrambe);
    if (primaRifiutata)
        return QString::fromUtf8(testi.prima);
    if (secondaRifiutata)
        return QString::fromUtf8(testi.seconda);
    return {};
}

} // namespace queries
