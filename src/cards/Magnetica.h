#pragma once
// The two magnetic encoders on the desk line: the swipe encoder (ESC commands) and the insertion
// reader (digit commands ended by CR LF), their openings with the speed search, their exchanges, and
// the seven operator commands. The commands tell the operator and drive the windows through the desk
// (Banco) they are given.
#include "StatoCarte.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace cards {

// Track 2: the badge box's last four characters and the first reader's application code's last six,
// each padded with zeros in front.
QString DatiTraccia2(const QString& badge, const QString& applicazione);

QByteArray comandoScritturaStrisciata(const QString& traccia2);

// What a read gives the read-out window: the whole track, the card number and the application.
struct LetturaMagnetica {
    QString traccia;
    QString numeroCarta;
    QString applicazione;
};
// The swipe read reply (ESC "s" ...): characters 6-9 and 10-15.
LetturaMagnetica letturaDaStrisciata(const QByteArray& risposta);
// The insertion reader's reply to "152": characters 5-8 and 9-14.
LetturaMagnetica letturaDaImbocco(const QByteArray& risposta);

// One exchange; what arrived (maybe empty or partial). A failed line ends the operation.
QByteArray InviaComandoStrisciata(const Banco& banco, const QByteArray& messaggio, int millisecondi);
QByteArray InviaComandoImbocco(const Banco& banco, const QString& messaggio, int millisecondi);

bool ApriMagneticaStrisciata(const Banco& banco);
bool ApriMagneticaImbocco(const Banco& banco);

// What the write commands need of the members' card: whether a member is shown, and its badge box.
struct SchedaMagnetica {
    bool socioCorrente = false;
    QString badge;
};
// The swipe read and write wait for a swipe until the operator presses "Annulla" or the swipe
// limit of TempiLinea passes.
void LetturaStrisciata(const Banco& banco);
void ScritturaStrisciata(const Banco& banco, const SchedaMagnetica& scheda);
void ResetStrisciata(const Banco& banco);
void LetturaImbocco(const Banco& banco);
void ScritturaImbocco(const Banco& banco, const SchedaMagnetica& scheda);
void EspulsioneImbocco(const Banco& banco);
void ResetImbocco(const Banco& banco);

} // namespace cards
