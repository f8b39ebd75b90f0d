#include "CopiePianificazione.h"

#include "CaricaPianificazione.h"
#include "IscrizioniTurni.h"
#include "common/ConteggioIscritti.h"
#include "platform/Database.h"

#include <QSqlQuery>

namespace activities {

namespace {

struct ColonnaTabella {
    QString nome;
    bool assegnata = false; // the database gives it its value: a rowid key or a generated column
};
// Columns come in declared order; table_xinfo gives the name in field 1, the declared type in
// field 2, the primary-key position in field 5 (0 when not in the key) and the hidden flag in
// field 6, which is non-zero for generated columns.
std::vector<ColonnaTabella> colonneCopia(const QSqlDatabase& db, const QString& tabella) {
    std::vector<ColonnaTabella> colonne;
    std::vector<bool> chiaveIntera;
    int chiavi = 0;
    QSqlQuery q = platform::exec(db, QStringLiteral("PRAGMA table_xinfo(%1)").arg(tabella));
    while (q.next()) {
        const bool chiave = q.value(5).toInt() > 0;
        chiavi += chiave ? 1 : 0;
        chiaveIntera.push_back(
            chiave && q.value(2).toString().compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0);
        colonne.push_back({q.value(1).toString(), q.value(6).toInt() != 0});
    }
    // Only an INTEGER key of one column stands for the rowid.
    for (size_t i = 0; i < colonne.size(); ++i)
        colonne[i].assegnata = colonne[i].assegnata || (chiavi == 1 && chiaveIntera[i]);
    return colonne;
}

// Copies the rows of `da` that `condizione` keeps into `a`, column by column by name, in the order
// given: the columns `a` lacks, Conferma and the columns the database assigns are left out.
void copiaRighe(const QSqlDatabase& db, const QString& da, const QString& a, const QString& condizione,
                const QVariantList& valori, const QString& ordine) {
    const std::vector<ColonnaTabella> sorgente = colonneCopia(db, da);
    QStringList nomi;
    // The target's columns drive the list, so the target's order is kept and a column found only
    // in the source is dropped.
    for (const ColonnaTabella& c : colonneCopia(db, a)) {
        if (c.assegnata || c.nome.compare(QStringLiteral("Conferma"), Qt::CaseInsensitive) == 0)
            continue;
        for (const ColonnaTabella& s : sorgente)
            if (!s.assegnata && s.nome.compare(c.nome, Qt::CaseInsensitive) == 0) {
                // Double quotes make each name an identifier to SQLite, whatever letters it holds.
                nomi << QLatin1Char('"') + c.nome + QLatin1Char('"');
                break;
            }
    }
    const QString colonne = nomi.join(QStringLiteral(", "));
    // The same %2 list serves the insert and the select, so each value lands in the column of the
    // same name; condizione may be empty, and its ? placeholders take valori in order.
    platform::exec(db,
                   QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 %4 ORDER BY %5")
                       .arg(a, colonne, da, condizione, ordine),
                   valori);
}

// Bound with the activity number; attivaPianificazioneFutura and confermaIscrizioniAttività both
// use it.
const QString kPerAttività = QString::fromUtf8("WHERE \"NumeroAttività\" = ?");

} // namespace

void copiaInPianificazioneFutura(const QSqlDatabase& db) {
    platform::Transaction unita(db);
    // Each table is emptied before its copy, so the future tables end as a copy rather than a
    // merge.
    platform::exec(db, QStringLiteral("DELETE FROM ") + tabellaIscrizioni(true));
    // Copying in rowid order gives the new rows rowids in the same relative order as the source.
    copiaRighe(db, tabellaIscrizioni(false), tabellaIscrizioni(true), {}, {}, QStringLiteral("rowid"));
    platform::exec(db, QStringLiteral("DELETE FROM ") + tabellaTurni(true));
    // In the order the board reads the shifts.
    copiaRighe(db, tabellaTurni(false), tabellaTurni(true), {}, {},
               QString::fromUtf8("\"NumeroAttività\", Giorno, InizioTurno, rowid"));
    unita.commit();
}

void attivaPianificazioneFutura(const QSqlDatabase& db, std::optional<int> attivita) {
    // With an activity, only its rows are deleted and replaced; without one, condizione is empty
    // and whole tables are.
    const QString condizione = attivita ? kPerAttività : QString();
    const QVariantList valori = attivita ? QVariantList{*attivita} : QVariantList{};
    platform::Transaction unita(db);
    platform::exec(db, QStringLiteral("DELETE FROM %1 %2").arg(tabellaIscrizioni(false), condizione), valori);
    copiaRighe(db, tabellaIscrizioni(true), tabellaIscrizioni(false), condizione, valori,
               QStringLiteral("rowid"));
    platform::exec(db, QStringLiteral("DELETE FROM %1 %2").arg(tabellaTurni(false), condizione), valori);
    copiaRighe(db, tabellaTurni(true), tabellaTurni(false), condizione, valori, QStringLiteral("rowid"));
    // Every activity, not only the one activated: the counts follow the enrolments.
    common::ricontaIscritti(db, false);
    unita.commit();
}

// Only the member's first row by rowid in that activity is confirmed, so a duplicate row stays
// unconfirmed.
bool confermaIscrizioneSocio(const QSqlDatabase& db, qint32 socio, int attivita) {
    platform::Transaction unita(db);
    const QSqlQuery q = platform::exec(
        db,
        QString::fromUtf8("UPDATE %1 SET Conferma = 1 WHERE rowid = (SELECT rowid FROM %1 WHERE IdUtente = ? "
                          "AND \"NumeroAttività\" = ? ORDER BY rowid LIMIT 1)")
            .arg(tabellaIscrizioni(true)),
        {socio, attivita});
    // Zero when the subquery finds no row, because rowid = NULL matches nothing.
    const bool trovata = q.numRowsAffected() > 0;
    unita.commit();
    return trovata;
}

void confermaIscrizioniAttività(const QSqlDatabase& db, int attivita) {
    platform::Transaction unita(db);
    platform::exec(db,
                   QStringLiteral("UPDATE %1 SET Conferma = 1 %2").arg(tabellaIscrizioni(true), kPerAttività),
                   {attivita});
    unita.commit();
}

void eliminaNonConfermate(const QSqlDatabase& db, std::optional<int> attivita) {
    platform::Transaction unita(db);
    // The placeholder is added only when there is an activity, so the SQL and the value list
    // always agree.
    platform::exec(db,
                   QString::fromUtf8("DELETE FROM %1 WHERE Conferma = 0%2")
                       .arg(tabellaIscrizioni(true),
                            attivita ? QString::fromUtf8(" AND \"NumeroAttività\" = ?") : QString()),
                   attivita ? QVariantList{*attivita} : QVariantList{});
    // The future shifts' counts follow, so a shift emptied here is free again.
    common::ricontaIscritti(db, true);
    unita.commit();
}

QString domandaCopiaTutte() {
    return QString::fromUtf8("La situazione attuale di tutte le attività verrà copiata nella pianificazione "
                             "futura. Operazionbe confermata ?");
}

QString domandaCopiaAttività(const QString& nomeAttività) {
    return QString::fromUtf8("La situazione attuale dell'attività ") + nomeAttività +
           QString::fromUtf8(" verrà copiata nella pianificazione futura. Operazionbe confermata ?");
}

QString domandaAttivazione(std::optional<QString> nomeAttività) {
    if (!nomeAttività)
        return QString::fromUtf8("Richiesta attivazione nuova pianificazione per tutte le attività. Tutti i "
                                 "dati attuali veranno cancellati Operazionbe confermata ?");
    return QString::fromUtf8("Richiesta attivazione nuova pianificazione dell' attività ") + *nomeAttività +
           QStringLiteral(". Tutti i dati attuali veranno cancellati Operazionbe confermata ?");
}

QString domandaEliminaNonConfermate(bool tutte) {
    return tutte ? QStringLiteral("Verranno eliminate tutte le iscrizioni non confermate di tutti i soci. "
                                  "Cancellazione confermata ?")
                 : QString::fromUtf8(
                       "Verranno eliminate tutte le iscrizioni non confermate in questa attività. "
                       "Cancellazione confermata ?");
}

} // namespace activities
