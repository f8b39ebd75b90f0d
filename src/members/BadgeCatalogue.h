#pragma once
// The catalogue of badge numbers in use (catalogo_badge). A badge number is four digits with
// leading zeros; "0000" means no card and is never catalogued. Numbers are compared by value, so
// 12 and 0012 are the same number.
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace members {

inline constexpr int kUltimoNumeroBadge = 9999;

// The last four characters of "0000" followed by the text: "12" gives "0012".
QString formattaBadge(const QString& testo);
// The value of a badge text (0 for a text without digits).
int valoreBadge(const QString& testo);

// The smallest positive number not in the catalogue; nothing when every number up to 9999 is taken.
std::optional<int> primoBadgeLibero(const QSqlDatabase& db);
// Whether the number is catalogued.
bool badgeAssegnato(const QSqlDatabase& db, int numero);
// Removes the number from the catalogue; a number not there changes nothing.
void liberaBadge(const QSqlDatabase& db, int numero);
// Adds the number to the catalogue (nothing for 0). Throws DatabaseError when it is already there.
void catalogaBadge(const QSqlDatabase& db, int numero);

} // namespace members
