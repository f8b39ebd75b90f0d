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

QStringList paymentWorkTables() {
    // The payment reports' rows: every column of Pagamenti_1 under the same name and type, plus the
    // heading of the report. Id is a plain column here: a payment's and a recharge's keys may meet.
    return {
        QStringLiteral("CREATE TABLE pagamenti2 (\n    Id INTEGER,\n") + paymentColumns() +
            QStringLiteral(",\n    titolo_report TEXT)"),
    };
}

} // namespace common
