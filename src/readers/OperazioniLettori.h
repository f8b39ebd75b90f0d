#pragma once
// The console's reader operations: the unlock and the mode switches. Each sends its commands
// through InviaComandoLettore and reaches the operator and the windows only through the
// installation (Impianto) it is given.
#include "BusLettori.h"

#include <QByteArray>
#include <QString>

namespace readers {

inline constexpr const char* kComandoSblocco = "K110000000";
inline const QString kPortaNonFunzionante =
    QStringLiteral("Impossibile comunicare con i lettori. Porta seriale non funzionante.");

// The line indicator follows OnLine: green on line, red stand alone.
void MostraStatoLinea(const Impianto& impianto);

// Sends the unlock to reader n (1 to NumeroLettori) and ignores the answer. With the bus closed
// nothing is sent and the operator is told the serial port does not work.
void SbloccaLettore(const Impianto& impianto, int lettore);

// "&Cambio modalità" > "On Line": every reader gets "D" and "E10"; reader 1's answer to "D"
// (up to eleven tries) decides the switch. The console stays disabled until the run ends.
void commutaOnLine(const Impianto& impianto);
// "&Cambio modalità" > "Stand Alone" and "&Programmazione" > "Database": their refusals, their
// notice, then the readers' database (ProgrammaLettori), then the console enabled and shown.
void commutaStandAlone(const Impianto& impianto);
void programmaDatabase(const Impianto& impianto);

} // namespace readers
