#include "Schema.h"

namespace common {

QStringList startupTables() { return {}; }

} // namespace common
