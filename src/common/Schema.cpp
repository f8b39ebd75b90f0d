#include "Schema.h"

namespace common {

std::vector<platform::Migration> mainMigrations() {
    QStringList first;
    first << startupTables() << memberTables();
    return {
        {1, first},
        // The attendance join and the look-ups of a member's passages read Transiti by member and
        // by badge.
        {2,
         {QStringLiteral("CREATE INDEX IF NOT EXISTS Transiti_Codice ON Transiti (Codice)"),
          QStringLiteral("CREATE INDEX IF NOT EXISTS Transiti_NumeroBadge ON Transiti (NumeroBadge)")}},
        {3, subscriptionTables()},
        {4, activityTables()},
        {5, memberSubscriptionColumns()},
        {6, paymentIndexes()},
        {7, inactiveMembersTables()},
        {8, rechargeRecordTables()},
    };
}

std::vector<platform::Migration> reportsMigrations() {
    return {
        {1, searchWorkTables()},
        {2, readerWorkTables()},
        {3, paymentWorkTables()},
        {4, subscriberWorkTables()},
        // The enrolment reports' rows, refilled by the weekly board.
        {5, enrolmentWorkTables()},
    };
}

} // namespace common
