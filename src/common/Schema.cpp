#include "Schema.h"

namespace common {

std::vector<platform::Migration> mainMigrations() {
    QStringList first;
    first << startupTables() << memberTables();
    return {
        {1, first},
        {4, activityTables()},
    };
}

std::vector<platform::Migration> reportsMigrations() {
    return {};
}

} // namespace common
