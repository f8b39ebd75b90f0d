#include "Schema.h"

namespace common {

QStringList memberTables() {
    return {};
}

} // namespace common
