#include "ConteggioIscritti.h"

#include "platform/Database.h"

namespace common {

QString tabellaTurni(bool futura) {
    return futura ? QStringLiteral("TurniNew") : QStringLiteral("Turni");
}

QString tabellaIscrizioni(bool futura) {
    return futura ? QString::fromUtf8("\"IscrizioniAttivitàNew\"")
                  : QString::fromUtf8("\"IscrizioniAttività\"");
}

QString pezziTurni(const QString& iscrizioni) {
    // Each piece that a dash follows, so the last piece of a text never counts.
    return QStringLiteral(
               "pezzi(chiave, pezzo, resto, ordine) AS ("
               "SELECT rowid, '', coalesce(Turni, ''), 0 FROM %1 "
               "UNION ALL SELECT chiave, substr(resto, 1, instr(resto, '-') - 1), "
               "substr(resto, instr(resto, '-') + 1), ordine + 1 FROM pezzi WHERE instr(resto, '-') > 0)")
        .arg(iscrizioni);
}

void ricontaIscritti(const QSqlDatabase& db, bool futura) {
    const QString turni = tabellaTurni(futura);
    const QString iscrizioni = tabellaIscrizioni(futura);
    // The counts made once for the statement (MATERIALIZED): read by a subquery of each shift, they
    // would otherwise be made again for every shift of the planning.
    platform::exec(
        db, QStringLiteral("WITH RECURSIVE %1, conti(attivita, turno, n) AS MATERIALIZED ("
                           "SELECT e.\"NumeroAttività\", %2, count(e.IdUtente) FROM pezzi p "
                           "JOIN %3 e ON e.rowid = p.chiave JOIN Anagrafica a ON e.IdUtente = a.Codice "
                           "WHERE %4 GROUP BY 1, 2) "
                           "UPDATE %5 SET Iscritti = coalesce((SELECT n FROM conti WHERE conti.attivita = "
                           "%5.\"NumeroAttività\" AND conti.turno = %5.NumeroTurno), 0)")
                .arg(pezziTurni(iscrizioni), kNumeroPezzo, iscrizioni, kPezzoValido, turni));
}

void ricontaIscrittiPianificazioni(const QSqlDatabase& db) {
    ricontaIscritti(db, false);
    ricontaIscritti(db, true);
}

} // namespace common
