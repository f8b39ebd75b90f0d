#include "Schema.h"

namespace common {

namespace {

// The readers a member may pass and the weekly time bands, kept on the member's row.
QString readerAndBandColumns() {
    QStringList columns;
    for (int reader = 1; reader <= 32; ++reader)
        columns << QStringLiteral("Tornello_%1 INTEGER NOT NULL DEFAULT 0").arg(reader);
    columns << QStringLiteral("fasce_abilitate INTEGER NOT NULL DEFAULT 0");
    for (const char* day : {"lunedi", "martedi", "mercoledi", "giovedi", "venerdi", "sabato", "domenica"})
        columns << QStringLiteral("%1 INTEGER NOT NULL DEFAULT 0").arg(QLatin1String(day));
    for (const char* band : {"1_da", "1_a", "2_da", "2_a", "3_da", "3_a"})
        columns << QStringLiteral("\"%1\" TEXT").arg(QLatin1String(band));
    return columns.join(QStringLiteral(",\n    "));
}

} // namespace

QString paymentColumns() {
    return QStringLiteral("    Codice INTEGER,\n"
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
                          "    Ricevutaannullata INTEGER NOT NULL DEFAULT 0");
}

QStringList memberTables() {
    return {
        // The member register. Codice is the row id, so a table walk follows the order of entry.
        QStringLiteral("CREATE TABLE Anagrafica (\n"
                       "    Codice INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                       "    CodiceVisivo INTEGER NOT NULL,\n"
                       "    Cognome TEXT NOT NULL DEFAULT '',\n"
                       "    Nome TEXT NOT NULL DEFAULT '',\n"
                       "    DataNascita TEXT,\n"
                       "    CF TEXT,\n"
                       "    Sesso TEXT,\n"
                       "    CittaNascita TEXT,\n"
                       "    Telefono TEXT,\n"
                       "    Indirizzo TEXT,\n"
                       "    Cap TEXT,\n"
                       "    Citta TEXT,\n"
                       "    Professione TEXT,\n"
                       "    DesCertificato TEXT,\n"
                       "    DataFineCer TEXT,\n"
                       "    OkCertificato INTEGER NOT NULL DEFAULT 0,\n"
                       "    Tesseramento TEXT,\n"
                       "    Flag_tesseramento INTEGER NOT NULL DEFAULT 0,\n"
                       "    NoteParticolari TEXT,\n"
                       "    DataInizioIscrizione TEXT,\n"
                       "    DataFineIscrizione TEXT,\n"
                       "    NumeroBadge TEXT NOT NULL DEFAULT '0000',\n"
                       "    Is_personale INTEGER NOT NULL DEFAULT 0,\n"
                       "    Abilitato INTEGER NOT NULL DEFAULT 0,\n"
                       "    DataFine TEXT,\n    ") +
            readerAndBandColumns() + QStringLiteral(")"),
        QStringLiteral("CREATE UNIQUE INDEX Anagrafica_CodiceVisivo ON Anagrafica (CodiceVisivo)"),
        QStringLiteral("CREATE INDEX Anagrafica_NumeroBadge ON Anagrafica (NumeroBadge)"),
        QStringLiteral("CREATE INDEX Anagrafica_Cognome ON Anagrafica (Cognome COLLATE NOCASE)"),

        // The defaults of a new member's card.
        QStringLiteral("CREATE TABLE AnagDefault (CittaNascita TEXT, Cap TEXT, Citta TEXT)"),
        QStringLiteral("INSERT INTO AnagDefault (CittaNascita, Cap, Citta) VALUES ('', '', '')"),

        // Badge numbers in use; 12 and 0012 are one number, so uniqueness is on the value.
        QStringLiteral("CREATE TABLE catalogo_badge (Num_Badge TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE UNIQUE INDEX catalogo_badge_valore ON catalogo_badge (CAST(Num_Badge AS INTEGER))"),

        // The last visible member number issued: a single row.
        QStringLiteral("CREATE TABLE numero_codice (Codice INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO numero_codice (Codice) VALUES (0)"),

        // Prepaid recharges, one row per recharge.
        QStringLiteral("CREATE TABLE prepagato (\n"
                       "    Id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                       "    NumeroCarta TEXT,\n"
                       "    Data TEXT,\n"
                       "    Importo INTEGER,\n"
                       "    Nome TEXT,\n"
                       "    Cognome TEXT,\n"
                       "    CodiceVisivo INTEGER)"),
        QStringLiteral("CREATE INDEX prepagato_CodiceVisivo ON prepagato (CodiceVisivo)"),

        // Every payment; an annulled one stays with Ricevutaannullata set.
        QStringLiteral("CREATE TABLE Pagamenti_1 (\n"
                       "    Id INTEGER PRIMARY KEY AUTOINCREMENT,\n") +
            paymentColumns() + QStringLiteral(")"),
        QStringLiteral("CREATE INDEX Pagamenti_1_Codice ON Pagamenti_1 (Codice)"),
        QStringLiteral("CREATE INDEX Pagamenti_1_Data ON Pagamenti_1 (Data)"),

        // Enrolments of the future planning (the current one lives beside the start-up tables).
        QStringLiteral("CREATE TABLE \"IscrizioniAttivitàNew\" (\n"
                       "    IdUtente INTEGER NOT NULL,\n"
                       "    \"NumeroAttività\" INTEGER NOT NULL,\n"
                       "    Turni TEXT,\n"
                       "    Conferma INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE INDEX IscrizioniAttivitaNew_IdUtente ON \"IscrizioniAttivitàNew\" (IdUtente)"),
    };
}

QStringList rechargeRecordTables() {
    // One row per recharge between the moment its card is about to be written and the moment the
    // prepagato row is added: the card's credit bytes before the write (0C6, 0C7, 0C8), the credit
    // the write leaves, and the prepagato row as it is to be added.
    return {QStringLiteral("CREATE TABLE ricariche_sospese (\n"
                           "    Id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                           "    ByteC6 INTEGER NOT NULL,\n"
                           "    ByteC7 INTEGER NOT NULL,\n"
                           "    ByteC8 INTEGER NOT NULL,\n"
                           "    CreditoNuovo INTEGER NOT NULL,\n"
                           "    NumeroCarta TEXT,\n"
                           "    Data TEXT,\n"
                           "    Importo INTEGER,\n"
                           "    Nome TEXT,\n"
                           "    Cognome TEXT,\n"
                           "    CodiceVisivo INTEGER)")};
}

} // namespace common
