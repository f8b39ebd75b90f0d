/*
 * Validates and writes a member's row in Anagrafica, and converts dates between the card's form
 * and the stored form through platform helpers. Every write builds its SQL from the caller's field
 * map: colonneValide keeps the map's keys that are real columns and drops the key column, and
 * valoreCampo fetches each value by column name. New members and edits run under an immediate
 * transaction and keep the badge catalogue in step with the row. A delete clears the member's rows
 * in the related tables and then recounts the plannings before it commits.
 */
#include "MemberRecord.h"

#include "BadgeCatalogue.h"
#include "common/ConteggioIscritti.h"
#include "platform/Database.h"
#include "platform/Dates.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace members {

namespace {

QString quoted(const QString& identifier) {
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Only fields the table really has reach a statement, so a stray tag cannot shape the SQL.
QStringList colonneValide(const QSqlDatabase& db, const QVariantMap& campi) {
    // Names come back spelled as the table spells them, whatever case the key had, and in the
    // map's key order.
    const QSqlRecord tabella = db.record(QStringLiteral("Anagrafica"));
    QStringList colonne;
    for (auto it = campi.cbegin(); it != campi.cend(); ++it) {
        const int i = tabella.indexOf(it.key());
        if (i < 0)
            throw platform::DatabaseError(platform::dberr::UnknownField,
                                          QStringLiteral("Campo sconosciuto: %1").arg(it.key()));
        // The key column is never written from the map, so a Codice key is dropped even when
        // another case spells it.
        if (tabella.fieldName(i).compare(QLatin1String("Codice"), Qt::CaseInsensitive) != 0)
            colonne << tabella.fieldName(i);
    }
    return colonne;
}

QVariant valoreCampo(const QVariantMap& campi, const QString& colonna) {
    // Keys match without regard to case, and the first match in map order wins. An absent column
    // gives an invalid QVariant.
    for (auto it = campi.cbegin(); it != campi.cend(); ++it)
        if (it.key().compare(colonna, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

} // namespace

// ---- Dates ------------------------------------------------------------------------------------

QString dataPerScheda(const QVariant& valore) {
    return platform::storedDateText(valore);
}

std::optional<QString> dataPerArchivio(const QString& testo) {
    return platform::dateToStore(testo);
}

// ---- Checks -------------------------------------------------------------------------------------

bool controllaDati(const DatiDaControllare& dati) {
    const auto pieno = [](const QString& s) { return !s.trimmed().isEmpty(); };
    const auto data = [](const QString& s) { return dataPerArchivio(s).has_value(); };
    const auto vuotaOData = [&](const QString& s) { return !pieno(s) || data(s); };
    // Blanks alone count as missing. The badge must also be digits only once trimmed, so " 12 "
    // passes.
    if (!pieno(dati.cognome) || !pieno(dati.nome) || !pieno(dati.numeroBadge) || !pieno(dati.dataNascita))
        return false;
    if (!VerificaTestoNumerico(dati.numeroBadge.trimmed()))
        return false;
    if (!data(dati.dataNascita) || !data(dati.dataInizioIscrizione) || !data(dati.dataFineIscrizione))
        return false;
    // With a certificate its end date must read as a date. Without one it may be left blank, but
    // if typed it must still read as a date.
    return dati.certificatoPresente ? data(dati.dataFineCertificato) : vuotaOData(dati.dataFineCertificato);
}

bool VerificaTestoNumerico(const QString& testo) {
    // Only ASCII 0–9 pass, so digits from other scripts fail.
    for (const QChar c : testo)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// ---- Reads and writes ---------------------------------------------------------------------------

qint32 ultimoCodiceVisivo(const QSqlDatabase& db) {
    // A counter that has fallen behind the numbers in use would make every new member collide with
    // an existing one; the highest number on the register is never reused.
    return platform::scalar(
               db, QStringLiteral("SELECT MAX(COALESCE((SELECT Codice FROM numero_codice LIMIT 1), 0), "
                                  "COALESCE((SELECT MAX(CodiceVisivo) FROM Anagrafica), 0))"))
        .toInt();
}

std::optional<qint64> cercaSocio(const QSqlDatabase& db, const QString& cognome, const QString& nome,
                                 const QVariant& dataNascita) {
    QSqlQuery q = platform::exec(
        db,
        QStringLiteral("SELECT Codice, Cognome, Nome FROM Anagrafica WHERE DataNascita = ? ORDER BY Codice"),
        {dataNascita});
    // The birth date is matched exactly in SQL and the names by case-insensitive comparison here.
    // Rows come in key order, so the lowest key wins among duplicates.
    while (q.next()) {
        if (q.value(1).toString().compare(cognome, Qt::CaseInsensitive) == 0 &&
            q.value(2).toString().compare(nome, Qt::CaseInsensitive) == 0)
            return q.value(0).toLongLong();
    }
    return std::nullopt;
}

NuovoSocio salvaNuovoSocio(const QSqlDatabase& db, const QVariantMap& proposti) {
    // Under the write lock, so another desk's save cannot slip between the checks and the writes.
    platform::Transaction lavoro(db, platform::Transaction::Immediate);
    const int badge = valoreBadge(valoreCampo(proposti, QStringLiteral("NumeroBadge")).toString());
    // A badge value of 0 means no badge and skips the check. The early return leaves the
    // transaction uncommitted.
    if (badge != 0 && badgeAssegnato(db, badge))
        return {Esito::BadgeAssegnato, 0, 0};

    // The number proposed when the entry began stands unless another desk issued it meanwhile; the
    // next one after the last issued then.
    const qint32 ultimo = ultimoCodiceVisivo(db);
    bool numerico = false;
    const qint64 proposto = valoreCampo(proposti, QStringLiteral("CodiceVisivo")).toLongLong(&numerico);
    // For example, with 120 issued last, a proposed 121 stands. A proposed 118, or a non-numeric
    // value, becomes 121.
    const qint32 numero = numerico && proposto > ultimo ? static_cast<qint32>(proposto) : ultimo + 1;
    QVariantMap campi;
    // Every CodiceVisivo key is dropped whatever its case, so the number chosen above is the only
    // one inserted.
    for (auto it = proposti.cbegin(); it != proposti.cend(); ++it)
        if (it.key().compare(QLatin1String("CodiceVisivo"), Qt::CaseInsensitive) != 0)
            campi.insert(it.key(), it.value());
    campi.insert(QStringLiteral("CodiceVisivo"), numero);

    // An unknown field throws here, before anything is committed.
    const QStringList colonne = colonneValide(db, campi);
    QStringList nomi;
    QStringList segnaposti;
    QVariantList valori;
    for (const QString& c : colonne) {
        nomi << quoted(c);
        segnaposti << QStringLiteral("?");
        valori << valoreCampo(campi, c);
    }
    const QSqlQuery inserimento = platform::exec(
        db,
        QStringLiteral("INSERT INTO Anagrafica (%1) VALUES (%2)").arg(nomi.join(u','), segnaposti.join(u',')),
        valori);
    const qint64 codice = inserimento.lastInsertId().toLongLong();
    catalogaBadge(db, badge);
    // The counter table is left with one row holding the number just issued, which
    // ultimoCodiceVisivo reads next time.
    platform::exec(db, QStringLiteral("DELETE FROM numero_codice"));
    platform::exec(db, QStringLiteral("INSERT INTO numero_codice (Codice) VALUES (?)"), {numero});
    lavoro.commit();
    return {Esito::Salvato, codice, numero};
}

Esito salvaModificheSocio(const QSqlDatabase& db, qint64 codice, const QVariantMap& campi,
                          int badgePrecedente) {
    platform::Transaction lavoro(db, platform::Transaction::Immediate);
    const int badge = valoreBadge(valoreCampo(campi, QStringLiteral("NumeroBadge")).toString());
    // The old badge is freed before the check, so keeping the same number (12 to 12) is not taken
    // as held by another member.
    liberaBadge(db, badgePrecedente);
    if (badge != 0 && badgeAssegnato(db, badge))
        return Esito::BadgeAssegnato; // rolled back: the previous number stays catalogued
    catalogaBadge(db, badge);

    const QStringList colonne = colonneValide(db, campi);
    QStringList assegnazioni;
    QVariantList valori;
    for (const QString& c : colonne) {
        assegnazioni << quoted(c) + QStringLiteral(" = ?");
        valori << valoreCampo(campi, c);
    }
    // The key goes last to fill the placeholder of the WHERE clause, after those of the SET list.
    valori << codice;
    platform::exec(
        db, QStringLiteral("UPDATE Anagrafica SET %1 WHERE Codice = ?").arg(assegnazioni.join(u',')), valori);
    lavoro.commit();
    return Esito::Salvato;
}

void eliminaSocio(const QSqlDatabase& db, qint64 codice) {
    platform::Transaction lavoro(db);
    QSqlQuery socio = platform::exec(
        db, QStringLiteral("SELECT CodiceVisivo, NumeroBadge FROM Anagrafica WHERE Codice = ?"), {codice});
    if (!socio.next())
        throw platform::DatabaseError(platform::dberr::RowMissing,
                                      QStringLiteral("Il socio non è più in archivio."));
    const qint64 codiceVisivo = socio.value(0).toLongLong();
    const int badge = valoreBadge(socio.value(1).toString());
    // The read is finished before the deletes run on the same connection.
    socio.finish();

    liberaBadge(db, badge);
    // The prepaid and payment rows are keyed by the visible number, while the rows below use the
    // internal key.
    platform::exec(db, QStringLiteral("DELETE FROM prepagato WHERE CodiceVisivo = ?"), {codiceVisivo});
    platform::exec(db, QStringLiteral("DELETE FROM Pagamenti_1 WHERE Codice = ?"), {codiceVisivo});
    platform::exec(db, QStringLiteral("DELETE FROM Anagrafica WHERE Codice = ?"), {codice});
    platform::exec(db, QStringLiteral("DELETE FROM AbbonamentiClienti WHERE CodiceCliente = ?"), {codice});
    platform::exec(db, QStringLiteral("DELETE FROM \"IscrizioniAttività\" WHERE IdUtente = ?"), {codice});
    platform::exec(db, QStringLiteral("DELETE FROM \"IscrizioniAttivitàNew\" WHERE IdUtente = ?"), {codice});
    // This runs after the enrolments are gone, so the recount no longer includes this member.
    common::ricontaIscrittiPianificazioni(db); // the member's places free again
    lavoro.commit();
}

} // namespace members
