#include "Schema.h"

namespace common {

QStringList subscriptionTables() {
    return {
        // The subscription types. Amounts REAL (written with two decimals), Booleans 0/1; Tornelli
        // holds the 32-bit reader mask as a signed value (reader 32 is the sign bit).
        QString::fromUtf8("CREATE TABLE Abbonamenti (\n"
                          "    codiceabbonamento INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                          "    NomeAbbonamento TEXT NOT NULL,\n"
                          "    QuotaMensile REAL NOT NULL DEFAULT 0,\n"
                          "    QuotaBimestrale REAL NOT NULL DEFAULT 0,\n"
                          "    QuotaTrimestrale REAL NOT NULL DEFAULT 0,\n"
                          "    QuotaQuadrimestrale REAL NOT NULL DEFAULT 0,\n"
                          "    QuotaSemestrale REAL NOT NULL DEFAULT 0,\n"
                          "    Quotanovemesi REAL NOT NULL DEFAULT 0,\n"
                          "    QuotaAnnuale REAL NOT NULL DEFAULT 0,\n"
                          "    giornaliero REAL NOT NULL DEFAULT 0,\n"
                          "    quotarateizzata INTEGER NOT NULL DEFAULT 0,\n"
                          "    durataabbonamento INTEGER NOT NULL DEFAULT 1,\n"
                          "    Numerorate INTEGER NOT NULL DEFAULT 1,\n"
                          "    cadenzarate INTEGER NOT NULL DEFAULT 1,\n"
                          "    quotatotale REAL NOT NULL DEFAULT 0,\n"
                          "    primarata REAL NOT NULL DEFAULT 0,\n"
                          "    Tornelli INTEGER NOT NULL DEFAULT 0,\n"
                          "    \"attività\" TEXT NOT NULL DEFAULT '0',\n"
                          "    ingressilimitati INTEGER NOT NULL DEFAULT 0,\n"
                          "    periodolimitazioneingressi TEXT NOT NULL DEFAULT ' ',\n"
                          "    ingressiconsentitiperiodo INTEGER NOT NULL DEFAULT 9999)"),
        QStringLiteral("CREATE INDEX Abbonamenti_Nome ON Abbonamenti (NomeAbbonamento)"),
        // The propagation and the delete select a type's member subscriptions by its code.
        QStringLiteral(
            "CREATE INDEX AbbonamentiClienti_codiceabbonamento ON AbbonamentiClienti (codiceabbonamento)"),
    };
}

} // namespace common
