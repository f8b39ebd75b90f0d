#pragma once
// The inactive members: who stopped paying, written into the main database's sociinattivi, the
// operator's confirmation row by row, the search data printed with the list, and the removal of the
// confirmed members.
#include "platform/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace queries {

// The minimum amount as its box shows it, in the Italian format ("1.500" is one thousand five
// hundred, "25,50" twenty-five and a half); below 1, or no amount, it is 1.
platform::Money minimoRecupero(const QString& testo);
// Whether the box, when left, gets "1" back: what it shows reads below 1 or reads no amount.
bool minimoDaRipristinare(const QString& testo);

struct CriteriInattivi {
    QDate riferimento; // the start of the observed inactivity
    QDate recupero;    // payments dated after it count towards the minimum
    platform::Money minimo;
};

// Empties sociinattivi and writes, in one statement, every member (staff and disabled members
// included) who has no payment that is not annulled, or whose payments not annulled were all paid
// in cash, the latest end of their periods lies before the reference date, and those dated after
// the recovery date add up to less than the minimum. The end of activity is that latest end, or
// the start of membership of a member without payments; the total is the sum after the recovery
// date (0 without payments). Rows in surname and name order, each confirmed. The rows written;
// throws DatabaseError, leaving the table as it was.
int estraiSociInattivi(const QSqlDatabase& principale, const CriteriInattivi& criteri);
// How many members the search examines (the whole register), for the caption shown while it runs.
// Throws DatabaseError.
qint64 sociDaEsaminare(const QSqlDatabase& principale);

// The statement of the list in the order of a heading's column (0 end of activity, 1 total, 2
// surname); nothing for a column that only reopens the list.
std::optional<QString> ordineInattivi(int colonna);
inline QString listaInattivi() {
    return QStringLiteral("select rowid, * from sociinattivi order by cognome,nome");
}

// The formula with the search data the list prints under its title.
QString formulaDatiRicerca(const QString& riferimento, const QString& recupero, platform::Money minimo);

// Flips the confirmation of the list's row and saves it.
void cambiaConferma(const QSqlDatabase& principale, qint64 riga);

// Removes, in one transaction, each confirmed row's member: the Anagrafica row, every payment
// (annulled ones included), the transits and the badge number, then the row itself. Subscriptions,
// activity enrolments and recharges stay; the shifts of both plannings are recounted, counting the
// register's members only. A confirmed row whose member is gone still removes the rest. The rows
// removed; throws DatabaseError, leaving every table and index as it was (a full disk told by the place
// that ran out of room, the register's disk or the temporary folder).
int rimuoviSociInattivi(const QSqlDatabase& principale);

} // namespace queries
