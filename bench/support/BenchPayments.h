#pragma once
// The payment benchmarks' stress data: a club's ten seasons of money.
//
// - 100,000 members, visible number = key = 1..100000, badge "%04d" of (n % 9999 + 1), every 500th
//   member staff; 1.5 subscriptions each ("Sala" for all, "Corsi" for the even ones);
// - 1,000,000 payments: one per member and season over the ten seasons "2014-2015" to "2023-2024",
//   none after the benchmarks' day (15 March 2024). The member's number modulo 20 gives the kind:
//   0 "iscrizione", 1 "ingresso giornaliero", 2-5 "trimestrale", the rest "mensile" (with the
//   month's name in `rata`). Every 33rd payment is annulled; every 10th has no receipt number; the
//   others are numbered "n/yyyy" by calendar year, every 25th of them deferred and not yet printed.
//   Every 4th is paid by card, the rest in cash;
// - 2,000,000 transits and 100,000 recharges of the members' cards (dates ISO, as stored);
// - the receipt settings' last number is the last one given in 2024.
//
// Generated once into the cache folder "payments" (see runOnDesk) and reused by later runs.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace bench {

inline constexpr int kPaymentMembers = 100000;
inline constexpr int kPaymentRows = 1000000;
inline constexpr int kPaymentSeasons = 10;
inline constexpr int kPaymentTransits = 2000000;
inline constexpr int kPaymentRecharges = 100000;
inline constexpr int kPaymentFirstSeason = 2014; // "2014-2015"

// The day of the last payment: the benchmarks' clock (runOnDesk) stands on it.
QDate paymentsLastDay();

// Fills a fresh main database with the data above (runs inside generateOnce's transaction).
void fillPayments(const QSqlDatabase& d);

// Only the members, their badges and subscriptions of the data above.
void fillPaymentMembers(const QSqlDatabase& d);

// A payment benchmark's whole run: runOnDesk on the data above; its folder put in `dataFolder`.
int runOnPayments(int argc, char** argv, QString& dataFolder);

} // namespace bench
