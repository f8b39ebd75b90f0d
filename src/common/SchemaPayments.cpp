#include "Schema.h"

namespace common {

QStringList paymentIndexes() {
    return {
        // The fee dialog looks up a member's payments of one subscription, newest first (the
        // duplicate month, the type of the debt), and the receipts find a payment by its number.
        QStringLiteral("CREATE INDEX IF NOT EXISTS Pagamenti_1_Socio_Abbonamento "
                       "ON Pagamenti_1 (Codice, CodiceAbbonamento, Data)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS Pagamenti_1_numeroricevuta ON Pagamenti_1 (numeroricevuta)"),
    };
}

} // namespace common
