#pragma once
// Dates as the operator types and reads them (day first, "dd/mm/yyyy") and as they are stored (ISO
// "yyyy-mm-dd"), written out by hand so that nothing depends on the machine's locale.
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {

// Whether a typed text is an acceptable day-first date (an empty text is acceptable: callers check
// separately whether a date was typed). The month must be 1 to 12, so 05/13/2024 is refused rather
// than read month-first.
bool isDayFirstDate(const QString& text);
// The date of a day-first text "d/m/yyyy", "d/m/yy" (years 30-99 are 1930-1999, 00-29 are 2000-2029)
// or "d/m" (this year, by the program's clock); nothing for a refused or empty text.
std::optional<QDate> readDayFirstDate(const QString& text);
// "dd/mm/yyyy"; an invalid date gives an empty text.
QString showDate(const QDate& date);

// A stored date "yyyy-mm-dd" (ten characters, digits where the digits go) day first; the text as it
// stands when it names no day (2025-02-30); nothing when the text is not of that shape.
std::optional<QString> isoDayFirst(const QString& text);
// A stored value as a date box shows it: an ISO date day first, Null empty, any other text as it
// stands.
QString storedDateText(const QVariant& stored);
// A typed date in stored form; nothing for an empty or unreadable text.
std::optional<QString> dateToStore(const QString& typed);

} // namespace platform
