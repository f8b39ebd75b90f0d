#pragma once
// The desk card reader: the line's opening with its speed search, the card query, and the framed
// exchange every chip command goes through. A failure is told to the operator here, the progress
// window closed and the members' card given back; what follows is up to the caller.
#include "StatoCarte.h"

#include <QByteArray>
#include <QString>

namespace cards {

// One framed exchange; the whole reply when accepted, else empty. A failure of the line, or a
// reader that sends more than any reply holds, ends the operation: "La periferica non risponde"
// (with the system's description of a failure), then OperazioneInterrotta.
QByteArray InviaComandoGate(const Banco& banco, const QString& comando);
// Opens the desk line on the port of the settings (Seriale) and searches the reader's speed from 1200.
bool ApriGate(const Banco& banco);
// Asks for the card and sets TipoCarta (0 unless a card of type 1 or 2 answered).
bool VerificaPresenzaCarta(const Banco& banco);
// The card byte at the address (three hex digits). A reply with no value ends the operation
// ("La periferica non risponde", then OperazioneInterrotta): nothing is computed from garbage.
int LeggiByteChip(const Banco& banco, const QString& indirizzo);
// The same, the address given as a number.
int leggiByte(const Banco& banco, int addr);
// Address and value (five characters) written; true when the reader says "Y".
bool ScriviByteChip(const Banco& banco, const QString& comando);

} // namespace cards
