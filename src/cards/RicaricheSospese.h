#pragma once
// The prepaid recharges left in suspense. Before the card's credit is written, the recharge is
// committed in ricariche_sospese: the card's former credit bytes, the credit the write leaves and the
// prepagato row to add. The card accepting the credit turns the record into the row; a program that
// ends in between leaves the record, which the next "Carica prepagato" of the card settles by the
// credit the card then holds.
#include "Prepagato.h"
#include "platform/DialogService.h"
#include "platform/Money.h"

#include <QSqlDatabase>
#include <QString>
#include <array>
#include <vector>

namespace cards {

struct RicaricaSospesa {
    qint64 Id = 0;
    Ricarica riga;                        // the prepagato row to add
    std::array<int, 3> bytePrima{};       // the card's credit bytes before the write (0C6, 0C7, 0C8)
    platform::Money creditoNuovo;         // the credit the write leaves on the card
    platform::Money creditoPrima() const; // the credit the former bytes read as
};

// What a record becomes, given the credit the card holds: the recorded row added or not (the
// record is deleted either way), and the message naming the outcome.
struct EsitoSospesa {
    bool registra = false;
    platform::Icon icona = platform::Icon::Information;
    QString testo;
};
EsitoSospesa esitoRicaricaSospesa(const RicaricaSospesa& r, platform::Money creditoCarta);

// The start's notice of the records left, one line each (member, card, former and expected credit).
QString avvisoRicaricheSospese(const std::vector<RicaricaSospesa>& sospese);

// The record committed in a unit of its own, before the card is written; its Id.
qint64 apriRicaricaSospesa(const QSqlDatabase& db, const RicaricaSospesa& r);
// The recorded row added and the record deleted, in one transaction.
void registraRicaricaSospesa(const QSqlDatabase& db, const RicaricaSospesa& r);
// The record deleted, no row added.
void cancellaRicaricaSospesa(const QSqlDatabase& db, qint64 id);
// The records in the order they were made: every one, or those of one card number (compared as a
// number, as the card's owner check does).
std::vector<RicaricaSospesa> ricaricheSospese(const QSqlDatabase& db);
std::vector<RicaricaSospesa> ricaricheSospeseCarta(const QSqlDatabase& db, const QString& numeroCarta);

// At the program's start: one notice when records are left; nothing is read from a card. Nothing
// when the connection is not open.
void avvisaRicaricheSospese(platform::Dialogs& operatore, const QSqlDatabase& db);

} // namespace cards
