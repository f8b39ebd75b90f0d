#pragma once
// The planning benchmarks' week: 10 resource groups of 4 resources (8 columns a day) and 60 places,
// two activities per group, ten one-hour shifts per activity spread over the week and the day so that
// a few overlap (200 in all).
#include <QSqlDatabase>
#include <functional>

namespace bench {

inline constexpr int kPlanningGroups = 10;
inline constexpr int kPlanningActivities = 20;
inline constexpr int kShiftsPerActivity = 10;

// Writes the groups, activities and current shifts; the caller holds the transaction.
void generatePlanning(const QSqlDatabase& d);

// The members of a busy club and their current enrolments: each member once or twice, never twice
// in one activity, one shift each. The caller holds the transaction.
inline constexpr int kPlanningMembers = 3000;
inline constexpr int kPlanningEnrolments = 5000;
void generateEnrolments(const QSqlDatabase& d);

// The week and its enrolments written in one transaction, then the engine's statistics gathered.
void generatePlanningWithEnrolments(const QSqlDatabase& d);

// A planning benchmark's whole run: a fresh main database in a temporary folder, `generate` run on
// it, the benchmarks run, the database closed.
int runOnPlanning(int argc, char** argv, const std::function<void()>& generate);

} // namespace bench
