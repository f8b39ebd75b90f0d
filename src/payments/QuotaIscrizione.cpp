/*
 * Finds a member's enrolments with a given end and records a new enrolment in place of those, in
 * one transaction. The keys iscrizioniUguali returns, live rows only and in Id order, have the
 * form `sostituite` takes. registraIscrizione writes everything or nothing: any statement that
 * throws before the commit leaves the transaction uncommitted.
 */
#include "QuotaIscrizione.h"

#include "platform/Database.h"

namespace payments {

QList<qint64> iscrizioniUguali(const QSqlDatabase& db, qint64 codiceVisivo, const QDate& fine) {
    QSqlQuery q = platform::exec(db,
                                 QStringLiteral("SELECT Id FROM Pagamenti_1 WHERE Codice = ? AND "
                                                "tipo_rata = 'iscrizione' COLLATE NOCASE AND fineperiodo = ? "
                                                "AND Ricevutaannullata = 0 ORDER BY Id"),
                                 {codiceVisivo, fine.toString(Qt::ISODate)});
    QList<qint64> chiavi;
    while (q.next())
        chiavi << q.value(0).toLongLong();
    return chiavi;
}

qint64 registraIscrizione(const QSqlDatabase& db, const QVariantMap& riga, const QList<qint64>& sostituite,
                          qint64 codiceSocio, const QDate& fine,
                          const std::function<void(qint64 idPagamento)>& nellaTransazione) {
    platform::Transaction unità(db);
    // Each id meets exactly one of the two statements, because their conditions on the trimmed
    // receipt number are opposites and COALESCE counts NULL as empty. A numbered row is kept but
    // annulled, and an unnumbered one is removed.
    for (const qint64 id : sostituite) {
        platform::exec(db,
                       QStringLiteral("UPDATE Pagamenti_1 SET Ricevutaannullata = 1 WHERE Id = ? AND "
                                      "COALESCE(TRIM(numeroricevuta), '') <> ''"),
                       {id});
        platform::exec(
            db,
            QStringLiteral(
                "DELETE FROM Pagamenti_1 WHERE Id = ? AND COALESCE(TRIM(numeroricevuta), '') = ''"),
            {id});
    }
    // The new row is inserted before the member is updated, so its key exists when
    // nellaTransazione is called.
    const qint64 id = platform::insertRow(db, QStringLiteral("Pagamenti_1"), riga);
    const QSqlQuery socio =
        platform::exec(db, QStringLiteral("UPDATE Anagrafica SET DataFineIscrizione = ? WHERE Codice = ?"),
                       {fine.toString(Qt::ISODate), codiceSocio});
    // No row changed means the member's key was not found; throwing here abandons the annulments,
    // deletions and insert made above.
    if (socio.numRowsAffected() != 1)
        throw platform::DatabaseError(platform::dberr::RowMissing, QStringLiteral("Socio non trovato"));
    if (nellaTransazione)
        nellaTransazione(id);
    unità.commit();
    return id;
}

} // namespace payments
