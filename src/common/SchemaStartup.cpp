/*
 * Builds the SQL text of the main database's start-up tables, which mainMigrations() joins ahead
 * of memberTables() into version 1. shiftColumns() supplies one column list that both Turni here
 * and TurniNew in activityTables() use, so the current and the future planning share their shape.
 * startupTables() lists the statements in the order they are to run: each INSERT and CREATE INDEX
 * follows the CREATE TABLE it needs. Indexes and columns these tables gain later live in their own
 * migrations (2, 4 and 5).
 */
#include "Schema.h"

namespace common {

// The tables the main window binds at start, the receipt settings row and the reader registry.
// Dates are ISO text ("YYYY-MM-DD", times "HH:MM"), Booleans 0/1, amounts REAL.
QString shiftColumns() {
    // The text starts at the first column and ends with the closing parenthesis, so the caller
    // supplies only "CREATE TABLE name (". A column changed here changes both Turni and TurniNew;
    // the unique indexes of version 4 read NumeroAttività and NumeroTurno, and IscrizioniTurni in
    // the reports database repeats every column under its own name. The two key columns are NOT
    // NULL; Posti and Iscritti start at 0 and NumeroRisorse at 1 when an insert leaves them out.
    return QStringLiteral("\"NumeroAttività\" INTEGER NOT NULL, "
                          "NumeroTurno INTEGER NOT NULL, "
                          "NomeTurno TEXT, "
                          "CodiceTurno TEXT, "
                          "Giorno INTEGER, "
                          "InizioTurno TEXT, "
                          "FineTurno TEXT, "
                          "Posti INTEGER DEFAULT 0, "
                          "Iscritti INTEGER DEFAULT 0, "
                          "NumeroRisorse INTEGER DEFAULT 1, "
                          "NumeroGruppoRisorse INTEGER)");
}

// The tables are created without their later keys: version 4 adds the unique (NumeroAttività,
// NumeroTurno) index of Turni and the unique (IdUtente, NumeroAttività) index of
// IscrizioniAttività, which, unlike IscrizioniAttivitàNew, has no Conferma column.
QStringList startupTables() {
    // Varie gets its single row from the INSERT, which names two columns and leaves the rest to
    // their defaults (header lines ' ', layout 0). Transiti keys passages by indice and indexes
    // (Data, Ora) only; version 2 adds its Codice and NumeroBadge indexes. AbbonamentiClienti is
    // indexed on CodiceCliente only; version 5 adds InizioSospensione, and subscriptionColumns()
    // in SchemaQueries.cpp repeats its columns for anagrafica_ricerca. Lettori's UNIQUE Codice and
    // Indirizzo reject a second reader with either value; the 1 to 32 range is not in the schema.
    return {
        // The single row of receipt settings: header lines, numbering and the receipt layout (mm).
        QStringLiteral("CREATE TABLE Varie ("
                       "riga1IntRicevuta TEXT DEFAULT ' ', "
                       "riga2IntRicevuta TEXT DEFAULT ' ', "
                       "riga3IntRicevuta TEXT DEFAULT ' ', "
                       "riga4IntRicevuta TEXT DEFAULT ' ', "
                       "InizioRicevute INTEGER DEFAULT 1, "
                       "ultimaricevuta TEXT DEFAULT '', "
                       "TipoDocumento_x REAL DEFAULT 0, TipoDocumento_y REAL DEFAULT 0, "
                       "DataRicevuta_x REAL DEFAULT 0, DataRicevuta_y REAL DEFAULT 0, "
                       "NumeroRicevuta_x REAL DEFAULT 0, NumeroRicevuta_y REAL DEFAULT 0, "
                       "Emittente_x REAL DEFAULT 0, Emittente_y REAL DEFAULT 0, "
                       "Intestatario_x REAL DEFAULT 0, Intestatario_y REAL DEFAULT 0, "
                       "Servizio_x REAL DEFAULT 0, Servizio_y REAL DEFAULT 0, "
                       "Importo_x REAL DEFAULT 0, Importo_y REAL DEFAULT 0, "
                       "Dovuto_x REAL DEFAULT 0, Dovuto_y REAL DEFAULT 0, "
                       "NonPagato_x REAL DEFAULT 0, NonPagato_y REAL DEFAULT 0, "
                       "Pagato_x REAL DEFAULT 0, Pagato_y REAL DEFAULT 0, "
                       "MargineStampa_x REAL DEFAULT 0, MargineStampa_y REAL DEFAULT 0, "
                       "SecondaRicevuta_y REAL DEFAULT 0)"),
        QStringLiteral("INSERT INTO Varie (InizioRicevute, ultimaricevuta) VALUES (1, '')"),

        // Entries and refusals, one row per passage.
        QStringLiteral("CREATE TABLE Transiti ("
                       "indice INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "Data TEXT, "
                       "Ora TEXT, "
                       "Cognome TEXT, "
                       "Nome TEXT, "
                       "Codice INTEGER, "
                       "NumeroBadge TEXT, "
                       "PosizioneLettore TEXT, "
                       "nota TEXT)"),
        QStringLiteral("CREATE INDEX Transiti_Data_Ora ON Transiti (Data, Ora)"),

        // The members' subscriptions, one row per member and subscription type; the type's columns
        // are a copy of the type's row.
        QStringLiteral("CREATE TABLE AbbonamentiClienti ("
                       "CodiceCliente INTEGER NOT NULL, "
                       "codiceabbonamento INTEGER, "
                       "NomeAbbonamento TEXT, "
                       "DataInizioAbbonamento TEXT, "
                       "DataFineAbbonamento TEXT, "
                       "DataUltimoIngresso TEXT, "
                       "IngressiEffettuatiPeriodo INTEGER DEFAULT 0, "
                       "IngressiConsentitiPeriodo INTEGER DEFAULT 0, "
                       "ingressilimitati INTEGER DEFAULT 0, "
                       "periodolimitazioneingressi TEXT DEFAULT ' ', "
                       "giornitolleranza INTEGER DEFAULT 0, "
                       "Tornelli INTEGER DEFAULT 0, "
                       "\"attività\" TEXT, "
                       "quotarateizzata INTEGER DEFAULT 0, "
                       "quotatotale REAL DEFAULT 0, "
                       "primarata REAL DEFAULT 0, "
                       "Numerorate INTEGER DEFAULT 0, "
                       "cadenzarate INTEGER DEFAULT 0, "
                       "durataabbonamento INTEGER DEFAULT 0, "
                       "QuotaMensile REAL DEFAULT 0, "
                       "QuotaBimestrale REAL DEFAULT 0, "
                       "QuotaTrimestrale REAL DEFAULT 0, "
                       "QuotaQuadrimestrale REAL DEFAULT 0, "
                       "QuotaSemestrale REAL DEFAULT 0, "
                       "Quotanovemesi REAL DEFAULT 0, "
                       "QuotaAnnuale REAL DEFAULT 0, "
                       "giornaliero REAL DEFAULT 0, "
                       "PagamentoIncompleto INTEGER DEFAULT 0, "
                       "ImportoResiduo REAL DEFAULT 0, "
                       "finenormaleabbonamento TEXT, "
                       "numeroNormaleIngressi INTEGER DEFAULT 0)"),
        QStringLiteral("CREATE INDEX AbbonamentiClienti_CodiceCliente ON AbbonamentiClienti (CodiceCliente)"),

        // Enrolments of members into the shifts of an activity (current planning).
        QStringLiteral("CREATE TABLE \"IscrizioniAttività\" ("
                       "IdUtente INTEGER NOT NULL, "
                       "\"NumeroAttività\" INTEGER NOT NULL, "
                       "Turni TEXT)"),
        QStringLiteral("CREATE INDEX \"IscrizioniAttività_IdUtente\" ON \"IscrizioniAttività\" (IdUtente)"),

        // Weekly shifts of the current planning; times of day as "HH:MM".
        QStringLiteral("CREATE TABLE Turni (") + shiftColumns(),

        // The reader registry. Its windows keep Codice and Indirizzo between 1 and 32.
        QStringLiteral("CREATE TABLE Lettori ("
                       "Codice INTEGER UNIQUE, "
                       "Indirizzo INTEGER UNIQUE, "
                       "Applicazione INTEGER, "
                       "n_byte INTEGER DEFAULT 9, "
                       "Tempo_apertura INTEGER DEFAULT 0, "
                       "Locazione TEXT, "
                       "Tipo TEXT, "
                       "Controllo_memoria INTEGER DEFAULT 0, "
                       "Controllo_input INTEGER DEFAULT 0, "
                       "Controllo_fasce INTEGER DEFAULT 0, "
                       "polling INTEGER DEFAULT 0)"),
    };
}

} // namespace common
