#pragma once
// The date boxes of the housekeeping windows (masked "dd/mm/yyyy"): what a box holds when it is
// left or read, and the refusal of a pair of boxes. A date reaches the database whole, so a year
// typed with two digits is no date here.
#include <QDate>
#include <QString>
#include <optional>

namespace queries {

// Nothing typed: only blanks, the mask's placeholders and its separators.
bool casellaDataVuota(const QString& testo);
// The date of a box typed whole (day/month/four-digit year, month 1 to 12); nothing otherwise.
std::optional<QDate> dataCasella(const QString& testo);
// What a box may hold when the operator leaves it: nothing typed, or a whole date.
bool casellaDataAccettabile(const QString& testo);

// The refusal of a build by its two boxes: the text for the first alone, the second alone or both
// refused; empty when neither is.
struct TestiDateRifiutate {
    const char* prima;
    const char* seconda;
    const char* entrambe;
};
QString rifiutoDate(bool primaRifiutata, bool secondaRifiutata, const TestiDateRifiutate& testi);

} // namespace queries
