/*
 * Enrols members into shifts and takes them out, keeping three things in step: the member's
 * enrolment row (one shifts text per activity), the shift row's stored count of enrolled members,
 * and the Turno held in memory. Iscrivi and Cancella read the count and the member's row inside an
 * immediate transaction, write both, commit, and only then copy the new count into the
 * Pianificazione passed in. The rest builds the INSERT … SELECT that refills the reports'
 * IscrizioniTurni table from the main database attached under kAliasPrincipale, and picks each
 * enrolment report's template, title and selection.
 */
#include "IscrizioniTurni.h"

#include "CancellazioniAttivita.h"
#include "CaricaPianificazione.h"
#include "RegoleTabellone.h"
#include "common/ConteggioIscritti.h"
#include "platform/Database.h"
#include "platform/Values.h"

#include <QSqlQuery>
#include <array>

namespace activities {

namespace {

// The member's row in activity a, the first in stored order: its key and shifts text.
struct RigaIscrizione {
    // The rowid, so the later UPDATE or DELETE touches this one row even when the member has more
    // than one row for the activity.
    qint64 chiave = 0;
    QString turni;
};
// A NULL Turni comes back as an empty text, so callers see no shifts rather than a null; nothing
// when the member has no row for the activity.
std::optional<RigaIscrizione> rigaSocio(const QSqlDatabase& db, bool futura, qint32 socio, int attivita) {
    QSqlQuery q = platform::execForwardOnly(
        db,
        QString::fromUtf8("SELECT rowid, Turni FROM %1 WHERE IdUtente = ? AND \"NumeroAttività\" = ? "
                          "ORDER BY rowid LIMIT 1")
            .arg(tabellaIscrizioni(futura)),
        {socio, attivita});
    if (!q.next())
        return std::nullopt;
    return RigaIscrizione{q.value(0).toLongLong(), q.value(1).isNull() ? QString() : q.value(1).toString()};
}

struct PostiTurno {
    qint16 posti = 0;
    qint16 iscritti = 0;
};
// Nothing when the activity has no stored shift with that number. Each value goes through numberOf
// and half-even rounding to 16 bits, and a value that is not a number or does not fit reads as 0;
// 12.5 reads as 12.
std::optional<PostiTurno> postiTurno(const QSqlDatabase& db, bool futura, int attivita, int turno) {
    QSqlQuery q = platform::execForwardOnly(
        db,
        QString::fromUtf8("SELECT Posti, Iscritti FROM %1 WHERE \"NumeroAttività\" = ? AND NumeroTurno = ?")
            .arg(tabellaTurni(futura)),
        {attivita, turno});
    if (!q.next())
        return std::nullopt;
    const auto intero = [](const QVariant& v) {
        return platform::int16HalfEven(platform::numberOf(v).value_or(0)).value_or(0);
    };
    return PostiTurno{intero(q.value(0)), intero(q.value(1))};
}

// Writes the count it is given, not a recount: callers pass the value they read in the same
// transaction, plus or minus one.
void scriviIscritti(const QSqlDatabase& db, bool futura, int attivita, int turno, qint16 iscritti) {
    platform::exec(
        db,
        QString::fromUtf8("UPDATE %1 SET Iscritti = ? WHERE \"NumeroAttività\" = ? AND NumeroTurno = ?")
            .arg(tabellaTurni(futura)),
        {iscritti, attivita, turno});
}

// The weekday names the reports print, whatever the machine's language and first weekday.
const std::array<QString, 7>& nomiGiorniItaliani() {
    // Built once, on first use, from a fresh Pianificazione, so the names come from
    // InizializzaDatiAttività whatever state the program's global tables are in.
    static const std::array<QString, 7> nomi = [] {
        Pianificazione p;
        InizializzaDatiAttività(p);
        return p.NomiGiorni;
    }();
    return nomi;
}

// A stored time of day ("8:00", "08:00", "08:00:00") as "hh:mm"; nothing when it holds none.
QString oraAscii(const QString& colonna) {
    // For "8:00" the colon is at 2, the hours "8" become 8 and the minutes "00" give "08:00"; for
    // "08:00:00" only the two characters after the colon are read, so seconds drop. With no colon,
    // or one in first place, the CASE has no ELSE and yields NULL.
    return QStringLiteral("CASE WHEN instr(%1, ':') > 1 THEN printf('%02d:%02d', "
                          "CAST(substr(%1, 1, instr(%1, ':') - 1) AS INTEGER), "
                          "CAST(substr(%1, instr(%1, ':') + 1, 2) AS INTEGER)) END")
        .arg(colonna);
}

} // namespace

QString voceTurno(int turno) {
    // The width 2 is a minimum: shift 5 gives "-05-", shift 123 would give "-123-".
    return QStringLiteral("-%1-").arg(turno, 2, 10, QLatin1Char('0'));
}

QString aggiungiTurno(const QString& turni, int turno) {
    if (turni.isEmpty())
        return voceTurno(turno);
    // Only the number and a closing dash are appended, because the text already ends with a dash:
    // "-05-" plus 12 gives "-05-12-".
    return turni + QStringLiteral("%1-").arg(turno, 2, 10, QLatin1Char('0'));
}

EsitoIscrizione iscriviAlTurno(Pianificazione& p, const QSqlDatabase& db, bool futura, qint32 socio,
                               int attivita, int turno, const AbbonamentoScelto& abbonamento) {
    // The checks run in this order and the first refusal is the message returned; these two need
    // no database.
    if (abbonamento.NumeroAbbonamenti < 1)
        return {kSocioSenzaAbbonamento};
    if (!abbonamento.attività || !attivitàConsentita(*abbonamento.attività, attivita))
        return {kAttivitàNonCompatibile};
    Turno& inMemoria = p.turno(attivita, turno); // an index out of the tables stops before any write
    // The shift's count is read and advanced under the write lock: another desk enrolling at the
    // same time waits for this one and counts from its result.
    platform::Transaction unita(db, platform::Transaction::Immediate);
    // Read after the transaction has begun, so the count cannot change between this check and the
    // write below.
    const std::optional<PostiTurno> posti = postiTurno(db, futura, attivita, turno);
    if (!posti)
        return {kTurnoNonTrovato};
    // A full shift is refused as full even for a member already in it, since this check comes
    // before the text is read.
    if (posti->iscritti >= posti->posti)
        return {kTurnoPieno};
    const std::optional<RigaIscrizione> riga = rigaSocio(db, futura, socio, attivita);
    if (!riga) {
        platform::exec(
            db,
            QString::fromUtf8("INSERT INTO %1 (IdUtente, \"NumeroAttività\", Turni) VALUES (?, ?, ?)")
                .arg(tabellaIscrizioni(futura)),
            {socio, attivita, voceTurno(turno)});
    } else {
        // Matching the whole dash-bounded entry keeps shift 2 ("-02-") from being found inside
        // "-12-".
        if (riga->turni.contains(voceTurno(turno)))
            return {kGiàIscritto};
        platform::exec(
            db, QStringLiteral("UPDATE %1 SET Turni = ? WHERE rowid = ?").arg(tabellaIscrizioni(futura)),
            {aggiungiTurno(riga->turni, turno), riga->chiave});
    }
    // Cannot overflow: the check above left the count below Posti, which is at most 32767.
    const auto iscritti = static_cast<qint16>(posti->iscritti + 1);
    scriviIscritti(db, futura, attivita, turno, iscritti);
    unita.commit();
    // Memory changes only after commit returns, so a failed write leaves the in-memory shift as it
    // was.
    inMemoria.Iscritti = iscritti;
    EsitoIscrizione esito;
    // True when this enrolment took the last place, e.g. Posti 10 with 9 enrolled before.
    esito.pieno = iscritti == posti->posti;
    return esito;
}

EsitoIscrizione cancellaDalTurno(Pianificazione& p, const QSqlDatabase& db, bool futura, qint32 socio,
                                 int attivita, int turno) {
    // Resolved before the transaction, so an out-of-range shift number throws before anything is
    // read or written.
    Turno& inMemoria = p.turno(attivita, turno);
    platform::Transaction unita(db, platform::Transaction::Immediate);
    const std::optional<RigaIscrizione> riga = rigaSocio(db, futura, socio, attivita);
    // No row, or a text without this shift, both end as not enrolled; togliTurnoDaIscrizione
    // decides what the remaining text is.
    const std::optional<QString> resto = riga ? togliTurnoDaIscrizione(riga->turni, turno) : std::nullopt;
    if (!resto)
        return {kNonIscrittoTurno};
    // A list left with no shift ("-") goes with its row.
    if (resto->isEmpty())
        platform::exec(db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(tabellaIscrizioni(futura)),
                       {riga->chiave});
    else
        platform::exec(
            db, QStringLiteral("UPDATE %1 SET Turni = ? WHERE rowid = ?").arg(tabellaIscrizioni(futura)),
            {*resto, riga->chiave});
    std::optional<qint16> iscritti;
    // When the shift row has been deleted meanwhile, the member still leaves the text, but no
    // count is written and memory keeps its count.
    if (const std::optional<PostiTurno> posti = postiTurno(db, futura, attivita, turno)) {
        // The stored count is decremented as read, not recounted.
        iscritti = static_cast<qint16>(posti->iscritti - 1);
        scriviIscritti(db, futura, attivita, turno, *iscritti);
    }
    unita.commit();
    if (iscritti)
        inMemoria.Iscritti = *iscritti;
    // An empty message and pieno false mean the removal is stored.
    return {};
}

// Deletes only the member's lowest-rowid row for the activity; the in-memory Pianificazione is not
// updated here.
bool cancellaIscrizioniSocio(const QSqlDatabase& db, bool futura, qint32 socio, int attivita) {
    platform::Transaction unita(db);
    const std::optional<RigaIscrizione> riga = rigaSocio(db, futura, socio, attivita);
    if (!riga)
        return false;
    platform::exec(db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(tabellaIscrizioni(futura)),
                   {riga->chiave});
    // In the same transaction as the delete, so the recount sees the row gone and both are
    // committed together.
    common::ricontaIscritti(db, futura);
    unita.commit();
    return true;
}

Istruzione riempimentoIscrizioniTurni(const QSqlDatabase& report, bool futura) {
    const QString schema = QLatin1String(kAliasPrincipale);
    // Qualified with the alias so the enrolments are read from the attached main database, not
    // from the reports connection's own tables.
    const QString iscrizioni = schema + QLatin1Char('.') + tabellaIscrizioni(futura);
    const QString turni = tabellaTurni(futura);

    QStringList destinazione = {QStringLiteral("IdUtente"),
                                QStringLiteral("Cognome"),
                                QStringLiteral("Nome"),
                                QStringLiteral("DataNascita"),
                                QString::fromUtf8("\"NomeAttività\""),
                                QString::fromUtf8("\"NumeroAttività\""),
                                QStringLiteral("NumeroTurno"),
                                QStringLiteral("Conferma"),
                                QStringLiteral("InizioTurnoAscii"),
                                QStringLiteral("FineTurnoAscii"),
                                QStringLiteral("GiornoTesto")};
    // Paired by position with destinazione: each expression fills the column at the same index.
    QStringList origine = {
        QStringLiteral("e.IdUtente"),
        QStringLiteral("a.Cognome"),
        QStringLiteral("a.Nome"),
        QStringLiteral("a.DataNascita"),
        QString::fromUtf8("coalesce(x.\"NomeAttività\", '')"),
        QString::fromUtf8("e.\"NumeroAttività\""),
        common::kNumeroPezzo,
        futura ? QStringLiteral("e.Conferma") : QStringLiteral("NULL"),
        oraAscii(QStringLiteral("t.InizioTurno")),
        oraAscii(QStringLiteral("t.FineTurno")),
        QStringLiteral("CASE t.Giorno WHEN 0 THEN ? WHEN 1 THEN ? WHEN 2 THEN ? WHEN 3 THEN ? "
                       "WHEN 4 THEN ? WHEN 5 THEN ? WHEN 6 THEN ? END")};
    // Every other column of the shift that the work table has, by name: a shift the enrolment names
    // without a row leaves them empty and keeps the enrolment's own numbers.
    const QStringList lavoro =
        platform::tableColumns(report, QStringLiteral("main"), QStringLiteral("IscrizioniTurni"));
    // The join keys are skipped because they are already filled from the enrolment and the piece's
    // number. Names compare without case, as SQLite identifiers do.
    for (const QString& c : platform::tableColumns(report, schema, turni)) {
        if (c.compare(QString::fromUtf8("NumeroAttività"), Qt::CaseInsensitive) == 0 ||
            c.compare(QStringLiteral("NumeroTurno"), Qt::CaseInsensitive) == 0 ||
            !lavoro.contains(c, Qt::CaseInsensitive))
            continue;
        destinazione << platform::quotedName(c);
        origine << QStringLiteral("t.") + platform::quotedName(c);
    }
    Istruzione i;
    // pezziTurni supplies the recursive table pezzi, read here by row key and position. The inner
    // join with Anagrafica drops enrolments of members with no record, while the left joins keep
    // enrolments whose activity or shift row is gone.
    i.sql = QStringLiteral(
                "WITH RECURSIVE %1 INSERT INTO IscrizioniTurni (%2) SELECT %3 FROM pezzi p "
                "JOIN %4 e ON e.rowid = p.chiave JOIN %5.Anagrafica a ON e.IdUtente = a.Codice "
                "LEFT JOIN %5.\"Attività\" x ON x.\"NumeroAttività\" = e.\"NumeroAttività\" "
                "LEFT JOIN %5.%6 t ON t.\"NumeroAttività\" = e.\"NumeroAttività\" AND t.NumeroTurno = %7 "
                "WHERE %8 ORDER BY a.Cognome, a.Nome, e.rowid, p.ordine")
                .arg(common::pezziTurni(iscrizioni), destinazione.join(QStringLiteral(", ")),
                     origine.join(QStringLiteral(", ")), iscrizioni, schema, turni, common::kNumeroPezzo,
                     common::kPezzoValido);
    // Appended in weekday order 0 to 6, one per placeholder of the GiornoTesto CASE in turn.
    for (const QString& nome : nomiGiorniItaliani())
        i.valori << nome;
    return i;
}

void EstraiIscrizioniTurni(const QSqlDatabase& report, const QSqlDatabase& principale, bool futura) {
    // Attached before the statement is built, since riempimentoIscrizioniTurni reads the shift
    // table's columns through the alias.
    const platform::AttachedDatabase allegato(report, principale.databaseName(),
                                              QLatin1String(kAliasPrincipale));
    // Built outside the transaction; only the delete and the insert run inside it, so they are
    // committed together.
    const Istruzione riempimento = riempimentoIscrizioniTurni(report, futura);
    platform::Transaction unita(report);
    platform::exec(report, QStringLiteral("DELETE FROM IscrizioniTurni"));
    platform::exec(report, riempimento.sql, riempimento.valori);
    unita.commit();
}

// Both templates depend only on the week; the single-activity and single-member reports add a
// selection on the work table's column.
StampaIscrizioni stampaIscrizioni(ReportIscrizioni r, bool futura, const QString& nomeAttività, int attivita,
                                  qint32 socio) {
    const QString perAttività = futura ? QString::fromUtf8("iscrizioniturniattivitàfuture.rpt")
                                       : QString::fromUtf8("iscrizioniturniattività.rpt");
    const QString perSocio =
        futura ? QStringLiteral("iscrizioniturnifuturisoci.rpt") : QStringLiteral("iscrizioniturnisoci.rpt");
    switch (r) {
    case ReportIscrizioni::PerAttività:
        return {perAttività,
                futura ? QStringLiteral(" Iscritti ai turni futuri delle attività future")
                       : QString::fromUtf8(" Iscritti ai turni delle attività correnti"),
                {}};
    case ReportIscrizioni::SoloAttivitàCorrente:
        return {perAttività,
                (futura ? QString::fromUtf8(" Iscritti ai turni futuri dell'attività  ")
                        : QString::fromUtf8(" Iscritti ai turni  'dell'attività  ")) +
                    nomeAttività,
                QString::fromUtf8("{IscrizioniTurni.NumeroAttività}=") + QString::number(attivita)};
    case ReportIscrizioni::PerUtente:
        return {perSocio,
                futura ? QStringLiteral(" Iscritti ai turni futuri turni dei soci   ")
                       : QStringLiteral(" Iscrizioni ai turni dei soci   "),
                {}};
    case ReportIscrizioni::SoloUtenteCorrente:
        return {perSocio,
                futura ? QStringLiteral(" Iscrizioni ai turni futuri socio singolo")
                       : QStringLiteral(" Iscrizioni ai turni socio singolo"),
                QStringLiteral(" {IscrizioniTurni.IdUtente}=") + QString::number(socio)};
    }
    // Reached only by a value outside the four enumerators; all three fields are then empty.
    return {};
}

// Each query stops at the first row, and a value that is not valid is read as no row, so nothing
// to print.
std::optional<QString> nienteDaStampare(const QSqlDatabase& report, ReportIscrizioni r, qint32 socio) {
    if (r == ReportIscrizioni::SoloUtenteCorrente) {
        if (!platform::scalar(
                 report, QStringLiteral("SELECT 1 FROM IscrizioniTurni WHERE IdUtente = ? LIMIT 1"), {socio})
                 .isValid())
            return QStringLiteral("Utente non iscritto a nessun turno ");
        return std::nullopt;
    }
    if (!platform::scalar(report, QStringLiteral("SELECT 1 FROM IscrizioniTurni LIMIT 1")).isValid())
        return QStringLiteral("Non ci sono iscritti");
    return std::nullopt;
}

} // namespace activities
