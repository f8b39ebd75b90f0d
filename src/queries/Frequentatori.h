#pragma once
// The subscribers per day: for every day of a range, the payments of Pagamenti_1 that cover it,
// counted by subscription name (the totals) or one row each (the detail), written into the reports
// database's frequentatori; then the lists' orders and templates.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace queries {

enum class ListaFrequentatori { Nessuna, Totali, Dettaglio };
// The third order is by number for the totals and by surname for the detail.
enum class OrdineFrequentatori { Giorno, Abbonamento, Terzo };

// Empties frequentatori and fills it for every day from `inizio` to `fine` (none when `inizio`
// comes after `fine`) in one transaction. A payment covers a day when its period starts on the day
// or before and ends on it or after, and it is not annulled; every payment counts by itself. The
// totals count the payments whose subscription name holds a value. The rows written. Throws
// DatabaseError; a failed build leaves the table as it was.
int costruisciFrequentatori(const QSqlDatabase& report, const QSqlDatabase& principale,
                            ListaFrequentatori lista, const QDate& inizio, const QDate& fine);

// The statement the list shows, in that order.
QString sorgenteFrequentatori(ListaFrequentatori lista, OrdineFrequentatori ordine);
// The order a click on the heading of column `colonna` (0 first) gives; nothing for a column that
// only reopens the list.
std::optional<OrdineFrequentatori> ordineDaIntestazione(ListaFrequentatori lista, int colonna);
// The template printing the list in that order ("abbonatigiornog.rpt" ...).
QString modelloFrequentatori(ListaFrequentatori lista, OrdineFrequentatori ordine);

} // namespace queries
