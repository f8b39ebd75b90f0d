#pragma once
// The console's reader operations: the unlock and the mode switches. Each sends its commands
// through InviaComandoLettore and reaches the windows only through the hooks of SchermoLettori.
#include <QByteArray>
#include <QString>

namespace readers {

inline constexpr const char* kComandoSblocco = "K110000000";
inline const QString kPortaNonFunzionante =
    QStringLiteral("Impossibile comunicare con i lettori. Porta seriale non funzionante.");

// The line indicator follows OnLine: green on line, red stand alone.
void MostraStatoLinea();

// Sends the unlock to reader n (1 to NumeroLettori) and ignores the answer. With the bus closed
// nothing is sent and the operator is told the serial port does not work.
void SbloccaLettore(int lettore);

// "&Cambio modalità" > "On Line": every reader gets "D" and "E10"; reader 1's answer to "D"
// (up to eleven tries) decides the switch. The console stays disabled until the run ends.
void commutaOnLine();
// "&Cambio modalità" > "Stand Alone" and "&Programmazione" > "Database": their refusals, their
// notice, then the readers' database (ProgrammaLettori), then the console enabled and shown.
void commutaStandAlone();
void programmaDatabase();

} // namespace readers
