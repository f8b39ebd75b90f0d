#include "Schema.h"

namespace common {

std::vector<platform::Migration> mainMigrations() {
    QStringList first;
    first << startupTables() << memberTables();
    return {{1, first}, {3, subscriptionTables()}};
}

std::vector<platform::Migration> reportsMigrations() {
    return {};
}

} // namespace common
