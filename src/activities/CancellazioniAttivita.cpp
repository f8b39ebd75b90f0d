/*
 * Removes activities and shifts from the planning and renames activities, keeping the database and
 * the in-memory Pianificazione in step. Each change runs in one transaction, and memory is changed
 * only after the commit. Enrolments and subscription types store numbers as dash-separated text,
 * so removals rewrite those texts row by row. The rows are read first and the changed ones
 * collected; the reading query is finished, and only then are the rows written back by rowid. The
 * question texts for the confirmation boxes are built here too, from the planning in memory.
 */
#include "CancellazioniAttivita.h"

#include "CaricaPianificazione.h"
#include "Cataloghi.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <limits>
#include <vector>

namespace activities {

namespace {

// Rewrites `colonna` of every row of `tabella` whose text `riscrivi` changes. Only rows holding
// `contiene` can change, so only those are read.
template <class Riscrittura>
void riscriviColonna(const QSqlDatabase& db, const QString& tabella, const QString& colonna,
                     const QString& contiene, Riscrittura riscrivi) {
    // The instr test only narrows the rows read; `riscrivi` decides what actually changes.
    QSqlQuery righe = platform::execForwardOnly(
        db, QStringLiteral("SELECT rowid, %2 FROM %1 WHERE instr(%2, ?) > 0").arg(tabella, colonna),
        {contiene});
    std::vector<std::pair<qint64, QString>> cambiate;
    while (righe.next()) {
        const QString prima = righe.value(1).toString();
        const std::optional<QString> dopo = riscrivi(prima);
        // Rows that the rewrite leaves alone or refuses (nullopt) are not written.
        if (dopo && *dopo != prima)
            cambiate.emplace_back(righe.value(0).toLongLong(), *dopo);
    }
    // The read is closed before the same table is written.
    righe.finish();
    platform::PreparedStatement scrivi(
        db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(tabella, colonna));
    for (const auto& [chiave, testo] : cambiate)
        scrivi.exec({testo, chiave});
}

// The enrolment rows of the planning shown, and the shift's count, without shift t.
void togliIscrizioni(const QSqlDatabase& db, bool futura, int attivita, int turno) {
    // The shift's count is reset in the planning shown, current or future according to `futura`.
    platform::exec(
        db,
        QString::fromUtf8("UPDATE %1 SET Iscritti = 0 WHERE \"NumeroAttività\" = ? AND NumeroTurno = ?")
            .arg(tabellaTurni(futura)),
        {attivita, turno});
    QSqlQuery righe = platform::execForwardOnly(
        db,
        QString::fromUtf8("SELECT rowid, Turni FROM %1 WHERE \"NumeroAttività\" = ?")
            .arg(tabellaIscrizioni(futura)),
        {attivita});
    std::vector<std::pair<qint64, QString>> cambiate;
    // Only rows holding the shift change, and a row left with no shift gets an empty text.
    while (righe.next())
        if (const auto dopo = togliTurnoDaIscrizione(righe.value(1).toString(), turno))
            cambiate.emplace_back(righe.value(0).toLongLong(), *dopo);
    righe.finish();
    platform::PreparedStatement scrivi(
        db, QStringLiteral("UPDATE %1 SET Turni = ? WHERE rowid = ?").arg(tabellaIscrizioni(futura)));
    for (const auto& [chiave, testo] : cambiate)
        scrivi.exec({testo, chiave});
}

} // namespace

void DatiCumulativiAttività(const Pianificazione& p, int attivita, qint16& turni, qint16& iscritti) {
    turni = 0;
    iscritti = 0;
    int somma = 0;
    // Shifts without a name count neither as shifts nor towards the enrolled.
    for (int t = 1; t <= p.NumeroMaxTurni; ++t) {
        const Turno& turno = p.turno(attivita, t);
        if (turno.Nome.isEmpty())
            continue;
        ++turni;
        somma += turno.Iscritti;
        // The sum is checked after each shift, so a total outside qint16 throws before anything is
        // stored.
        if (somma > std::numeric_limits<qint16>::max() || somma < std::numeric_limits<qint16>::min())
            throw ErrorePianificazione(kErroreOverflow, QStringLiteral("Overflow"));
    }
    iscritti = static_cast<qint16>(somma);
}

QString togliAttivitàDaElenco(const QString& elenco, int attivita) {
    const QString numero = QString::number(attivita);
    QString risultato = elenco;
    const QString inMezzo = QLatin1Char('-') + numero + QLatin1Char('-');
    const qsizetype i = risultato.indexOf(inMezzo);
    // A "-N-" entry loses "-N" and keeps the dash after it: "3-12-7-" without 12 becomes "3-7-".
    // Only the first occurrence is removed.
    if (i >= 0)
        risultato = risultato.left(i) + risultato.mid(i + 1 + numero.size());
    const QString inTesta = numero + QLatin1Char('-');
    // A list that starts with the number loses "N-": "12-3-" becomes "3-". Because both patterns
    // carry dashes, 12 does not match inside 112.
    if (risultato.startsWith(inTesta))
        risultato = risultato.mid(inTesta.size());
    return risultato;
}

std::optional<QString> togliTurnoDaIscrizione(const QString& turni, int turno) {
    // Shift numbers are two digits between dashes; for example, shift 5 is "-05-".
    const QString voce = QStringLiteral("-%1-").arg(turno, 2, 10, QLatin1Char('0'));
    const qsizetype i = turni.indexOf(voce);
    if (i < 0)
        return std::nullopt;
    // The dash before the entry stays and the one after it goes: "-03-05-" without 5 becomes
    // "-03-".
    const QString resto = turni.left(i) + turni.mid(i + voce.size() - 1);
    // A text reduced to a single dash, such as "-05-" without 5, becomes empty; nullopt means the
    // shift was not there.
    return resto == QLatin1String("-") ? QString(QLatin1String("")) : resto;
}

EsitoNomeAttività rinominaAttività(Pianificazione& p, const QSqlDatabase& db, int attivita,
                                   const std::optional<QString>& risposta) {
    EsitoNomeAttività esito;
    // A cancelled box (nullopt) and a blank answer both give the not-specified message.
    const QString nome = risposta.value_or(QString()).trimmed();
    if (nome.isEmpty()) {
        esito.messaggio = kNomeNonSpecificato;
        return esito;
    }
    // Compared as the catalogue compares names, the activity's own name included.
    const QString chiave = chiaveNome(nome);
    // Names past the end of the list are not read, whatever NumeroMaxAttività says.
    for (int n = 1; n <= p.NumeroMaxAttività && static_cast<size_t>(n) < p.NomiAttività.size(); ++n)
        if (!p.NomiAttività[static_cast<size_t>(n)].isEmpty() &&
            chiaveNome(p.NomiAttività[static_cast<size_t>(n)]) == chiave) {
            esito.messaggio = kNomeAttivitàPresente;
            return esito;
        }
    platform::Transaction unita(db);
    platform::exec(
        db, QString::fromUtf8("UPDATE \"Attività\" SET \"NomeAttività\" = ? WHERE \"NumeroAttività\" = ?"),
        {nome, attivita});
    unita.commit();
    // Memory changes only after the commit, and only for a number inside the names list.
    if (attivita >= 1 && static_cast<size_t>(attivita) < p.NomiAttività.size())
        p.NomiAttività[static_cast<size_t>(attivita)] = nome;
    esito.rinominata = true;
    esito.nome = nome;
    return esito;
}

qint16 attivitàDaTesto(const Pianificazione& p, const QString& testo) {
    for (int n = 1; n <= p.NumeroMaxAttività && static_cast<size_t>(n) < p.NomiAttività.size(); ++n)
        if (p.NomiAttività[static_cast<size_t>(n)] == testo)
            return static_cast<qint16>(n);
    return 0;
}

QString domandaCancellaAttività(const Pianificazione& p, const QString& testo) {
    qint16 turni = 0;
    qint16 iscritti = 0;
    const qint16 n = attivitàDaTesto(p, testo);
    // An unknown name asks about 0 shifts and 0 enrolled; DatiCumulativiAttività can throw on
    // overflow.
    if (n != 0)
        DatiCumulativiAttività(p, n, turni, iscritti);
    return QString::fromUtf8(" L' attività \"") + testo + QStringLiteral("\"  ha ") + QString::number(turni) +
           QStringLiteral(" turni e ") + QString::number(iscritti) + QStringLiteral(" iscritti.\r\n") +
           QStringLiteral(" Confermi cancellazione ?");
}

void cancellaAttività(const QSqlDatabase& db, int attivita) {
    // 0 is what attivitàDaTesto returns for an unknown name, and it deletes nothing.
    if (attivita == 0)
        return;
    platform::Transaction unita(db);
    // Both plannings: the number goes to the next activity created, which must not inherit the
    // shifts or the enrolments of this one.
    for (const QString& tabella : {QString::fromUtf8("\"Attività\""), tabellaTurni(false), tabellaTurni(true),
                                   tabellaIscrizioni(false), tabellaIscrizioni(true)})
        platform::exec(db, QString::fromUtf8("DELETE FROM %1 WHERE \"NumeroAttività\" = ?").arg(tabella),
                       {attivita});
    // The types' lists and the members' copies alike: an old subscription would otherwise admit to
    // the next activity given the number.
    const QString contiene = QString::number(attivita) + QLatin1Char('-');
    // Rows holding "N-" are read, which also catches "112-" when N is 12; togliAttivitàDaElenco
    // leaves those rows unchanged, so they are not written.
    const auto riscrivi = [attivita](const QString& elenco) -> std::optional<QString> {
        return togliAttivitàDaElenco(elenco, attivita);
    };
    for (const QString& tabella : {QStringLiteral("Abbonamenti"), QStringLiteral("AbbonamentiClienti")})
        riscriviColonna(db, tabella, QString::fromUtf8("\"attività\""), contiene, riscrivi);
    // The deletions and the list rewrites commit together or not at all.
    unita.commit();
}

QString domandaEliminaTurno(const Pianificazione& p, int attivita, int turno) {
    return QStringLiteral("Eliminare Turno ") + p.turno(attivita, turno).Nome +
           QString::fromUtf8(" dell' attività ") + p.NomiAttività.at(static_cast<size_t>(attivita));
}

void EliminaIscrizioniTurno(Pianificazione& p, const QSqlDatabase& db, bool futura, int attivita, int turno) {
    platform::Transaction unita(db);
    // Enrolment texts and the shift's count are cleared in the database before memory is touched.
    togliIscrizioni(db, futura, attivita, turno);
    unita.commit();
    p.turno(attivita, turno).Iscritti = 0;
}

void eliminaTurno(Pianificazione& p, const QSqlDatabase& db, bool futura, int attivita, int turno) {
    Turno& inMemoria = p.turno(attivita, turno); // an index out of the tables stops before any write
    platform::Transaction unita(db);
    togliIscrizioni(db, futura, attivita, turno);
    platform::exec(db,
                   QString::fromUtf8("DELETE FROM %1 WHERE \"NumeroAttività\" = ? AND NumeroTurno = ?")
                       .arg(tabellaTurni(futura)),
                   {attivita, turno});
    unita.commit();
    // With its name cleared, DatiCumulativiAttività no longer counts the shift.
    inMemoria.Iscritti = 0;
    inMemoria.Nome.clear();
}

} // namespace activities
