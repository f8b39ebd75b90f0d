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
        QStringLiteral("CREATE TABLE pagamenti2 (\n"
                       "    Id INTEGER,\n"
                       "    Codice INTEGER,\n"
                       "    codicecliente INTEGER,\n"
                       "    Cognome TEXT,\n"
                       "    Nome TEXT,\n"
                       "    Indirizzo TEXT,\n"
                       "    CF TEXT,\n"
                       "    CAP TEXT,\n"
                       "    \"Città\" TEXT,\n"
                       "    NumeroBadge TEXT,\n"
                       "    Data TEXT,\n"
                       "    Importo REAL NOT NULL DEFAULT 0,\n"
                       "    ImportoNormale REAL NOT NULL DEFAULT 0,\n"
                       "    Importoresiduo REAL NOT NULL DEFAULT 0,\n"
                       "    PagamentoIncompleto INTEGER NOT NULL DEFAULT 0,\n"
                       "    tipo_rata TEXT,\n"
                       "    rata TEXT,\n"
                       "    tipo_abbonamento TEXT,\n"
                       "    CodiceAbbonamento INTEGER NOT NULL DEFAULT 0,\n"
                       "    inizioperiodo TEXT,\n"
                       "    fineperiodo TEXT,\n"
                       "    banca TEXT,\n"
                       "    NumAssegno TEXT,\n"
                       "    Assegno INTEGER NOT NULL DEFAULT 0,\n"
                       "    Bancomat INTEGER NOT NULL DEFAULT 0,\n"
                       "    Cartacredito INTEGER NOT NULL DEFAULT 0,\n"
                       "    Contanti INTEGER NOT NULL DEFAULT 0,\n"
                       "    Finanziaria INTEGER NOT NULL DEFAULT 0,\n"
                       "    numeroricevuta TEXT,\n"
                       "    stamparicevuta INTEGER NOT NULL DEFAULT 0,\n"
                       "    stampadifferitaricevuta INTEGER NOT NULL DEFAULT 0,\n"
                       "    ricevutastampata INTEGER NOT NULL DEFAULT 0,\n"
                       "    Ricevutaannullata INTEGER NOT NULL DEFAULT 0,\n"
                       "    titolo_report TEXT)"),
    };
}

} // namespace common
