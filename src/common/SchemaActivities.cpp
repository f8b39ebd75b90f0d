#include "Schema.h"

namespace common {

QStringList activityTables() {
    return {
        // Resource groups: numbers 1 to 10, names unique without regard to case (kept by the catalogue).
        QStringLiteral("CREATE TABLE GruppiRisorse ("
                       "NumeroGruppo INTEGER NOT NULL, "
                       "NomeGruppo TEXT NOT NULL, "
                       "NumeroRisorse INTEGER NOT NULL DEFAULT 1, "
                       "NumeroPosti INTEGER NOT NULL DEFAULT 1)"),
        QStringLiteral("CREATE UNIQUE INDEX GruppiRisorse_NumeroGruppo ON GruppiRisorse (NumeroGruppo)"),

        // Activities: numbers 1 to 20; Colore is an entry 1 to 16 of the palette, NomeGruppoRisorse a
        // copy of the group's name made at creation.
        QStringLiteral("CREATE TABLE \"Attività\" ("
                       "\"NumeroAttività\" INTEGER NOT NULL, "
                       "\"NomeAttività\" TEXT NOT NULL, "
                       "\"CodiceAttività\" TEXT NOT NULL DEFAULT '', "
                       "Colore INTEGER NOT NULL DEFAULT 1, "
                       "GruppoRisorse INTEGER NOT NULL, "
                       "NomeGruppoRisorse TEXT)"),
        QStringLiteral(
            "CREATE UNIQUE INDEX \"Attività_NumeroAttività\" ON \"Attività\" (\"NumeroAttività\")"),

        // The future planning's shifts, with the current planning's columns.
        QStringLiteral("CREATE TABLE TurniNew (") + shiftColumns(),

        // A shift is one (activity, number); a member has one enrolment row per activity.
        QStringLiteral("CREATE UNIQUE INDEX Turni_Turno ON Turni (\"NumeroAttività\", NumeroTurno)"),
        QStringLiteral("CREATE UNIQUE INDEX TurniNew_Turno ON TurniNew (\"NumeroAttività\", NumeroTurno)"),
        QStringLiteral("CREATE UNIQUE INDEX \"IscrizioniAttività_Socio\" ON \"IscrizioniAttività\" "
                       "(IdUtente, \"NumeroAttività\")"),
        QStringLiteral("CREATE UNIQUE INDEX \"IscrizioniAttivitàNew_Socio\" ON \"IscrizioniAttivitàNew\" "
                       "(IdUtente, \"NumeroAttività\")"),
    };
}

} // namespace common
