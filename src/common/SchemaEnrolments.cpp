#include "Schema.h"

namespace common {

QStringList enrolmentWorkTables() {
    // One row per member, activity and enrolled shift of the planning shown: the member, the
    // activity's name, every column of the shift tables under its own name, and the shift's times
    // and weekday as the reports print them.
    return {
        QStringLiteral("CREATE TABLE IscrizioniTurni (\n"
                       "    IdUtente INTEGER,\n"
                       "    Cognome TEXT,\n"
                       "    Nome TEXT,\n"
                       "    DataNascita TEXT,\n"
                       "    \"NomeAttività\" TEXT,\n"
                       "    \"NumeroAttività\" INTEGER,\n"
                       "    NumeroTurno INTEGER,\n"
                       "    Conferma INTEGER,\n"
                       "    NomeTurno TEXT,\n"
                       "    CodiceTurno TEXT,\n"
                       "    Giorno INTEGER,\n"
                       "    InizioTurno TEXT,\n"
                       "    FineTurno TEXT,\n"
                       "    Posti INTEGER,\n"
                       "    Iscritti INTEGER,\n"
                       "    NumeroRisorse INTEGER,\n"
                       "    NumeroGruppoRisorse INTEGER,\n"
                       "    InizioTurnoAscii TEXT,\n"
                       "    FineTurnoAscii TEXT,\n"
                       "    GiornoTesto TEXT)"),
    };
}

} // namespace common
