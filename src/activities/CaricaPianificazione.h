#pragma once
// Reads the resource groups, the shifts of a planning and the activities from the main database into
// the planning tables. Numbers are rounded to whole 16-bit values (a half to the even), texts taken
// as they stand. A row whose number lies outside its table (groups 1-10, activities 1-20, shifts
// 1-80, palette colours 0-16) or whose value does not fit is left out of the tables, and the load
// says which.
#include "ModAttivita.h"
#include "common/ConteggioIscritti.h"

#include <QSqlDatabase>
#include <QStringList>
#include <vector>

namespace activities {

struct EsitoCaricamento {
    // The groups in the order read (the board's group list) and the activities by name.
    QStringList nomiGruppi;
    std::vector<qint16> attivitàPerNome;
    // One line for each row left out.
    QStringList scartate;
};

// The shift and enrolment tables of the planning, current or future (names quoted as needed).
using common::tabellaIscrizioni;
using common::tabellaTurni;

// The statement that reads the shifts of the planning, in the order the boards place them.
QString queryTurni(bool futura);

// Overwrites the entries of the groups, shifts and activities the database holds; other entries keep
// what they held (InizializzaDatiAttività empties them first when a whole load is wanted).
EsitoCaricamento caricaPianificazione(Pianificazione& p, const QSqlDatabase& db, bool futura);
// The stored shift rows as a resource board reads them.
std::vector<RigaTurno> leggiRigheTurni(const QSqlDatabase& db, bool futura);

// The single message that reports the rows left out, or an empty text when there are none.
QString messaggioScartate(const QStringList& scartate);

} // namespace activities
