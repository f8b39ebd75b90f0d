#include "Schema.h"

namespace common {

QStringList memberSubscriptionColumns() {
    return {
        // The day the operator ticked a subscription's suspension: it belongs to that row and
        // survives another member, another tab and a restart.
        QStringLiteral("ALTER TABLE AbbonamentiClienti ADD COLUMN InizioSospensione TEXT"),
    };
}

} // namespace common
