#pragma once
// The two plannings' shift and enrolment tables as the statements name them, the pieces of an
// enrolment's shifts text ("-05-12-03-") as a query sees them, and the recount of every shift's
// enrolled members. Whatever removes members or enrolments recounts here, the board's commands and
// the register's own removals alike, so a shift always counts the members it holds.
#include <QSqlDatabase>
#include <QString>

namespace common {

// The shift and enrolment tables of the planning, current or future (names quoted as needed).
QString tabellaTurni(bool futura);
QString tabellaIscrizioni(bool futura);

// The recursive query "pezzi(chiave, pezzo, resto, ordine)" over the enrolment table: every piece of
// each row's shifts text with the row's key and its place in the text; the pieces that count are
// those kPezzoValido keeps, each the shift numbered kNumeroPezzo (alias p).
QString pezziTurni(const QString& iscrizioni);
inline const QString kPezzoValido = QStringLiteral("p.ordine > 0 AND p.pezzo <> ''");
inline const QString kNumeroPezzo = QStringLiteral("CAST(p.pezzo AS INTEGER)");

// Every shift of the planning at 0, then the number of enrolments in it: members of the register
// only, one per entry of a shifts text. Inside the caller's transaction when there is one.
void ricontaIscritti(const QSqlDatabase& db, bool futura);
// Both plannings, as after members left the register or their enrolments.
void ricontaIscrittiPianificazioni(const QSqlDatabase& db);

} // namespace common
