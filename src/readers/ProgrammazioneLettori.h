#pragma once
// The programming of the readers: the payloads of the reset, the code, the options, the two
// parameter blocks, the clock and the badges; the one-reader sequence of "Programma" and the
// readers' database (ProgrammaLettori). Both reach the operator and the windows through the
// installation (Impianto) they are given.
#include "BusLettori.h"
#include "common/Settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace readers {

// The values of one registry row as the commands take them.
struct RigaLettore {
    QString indirizzo;
    QString codice;
    QString apertura;
    QString tipo;
};

QByteArray ComandoReset(const RigaLettore& riga);
// `codiceAttuale`: the code the reader answers to ("000000" after a reset).
QByteArray ComandoImpostaCodice(const RigaLettore& riga, const QString& codiceAttuale, bool secondaForma);
// `lettere`: "N10" from the programming window, "N01" from the database programming.
QByteArray ComandoOpzioniLettore(const QByteArray& prefisso, const char* lettere, const QString& tipo);
QByteArray ComandoParametriP(const QByteArray& prefisso, bool secondaForma);
QByteArray ComandoParametriM(const QByteArray& prefisso, bool secondaForma);
QByteArray ComandoOrologio(const QByteArray& prefisso, const QDateTime& adesso);
QByteArray ComandoCaricaBadge(const QByteArray& prefisso, const QString& badge, bool quattroCifre);

// "Programma" past the port check and the question: with `reset` the reader is reset and its code
// command repeated while it stays silent; then the options and the parameters. Every command goes to
// the reader given here. Each failure has been reported by the status check when it returns.
void programmaLettore(const Impianto& impianto, const RigaLettore& riga, bool reset);

// The readers' database: options, clock, then the badges of the members allowed on each reader, in
// the order of ElencoLettori. Ends with its message, the wait window closed and the console enabled.
void ProgrammaLettori(const Impianto& impianto);

} // namespace readers
