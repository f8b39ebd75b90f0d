/*
 * Turns the operator's typed answers into a year, receipt numbers or dates, selects payments for a
 * batch in one of three ways, and prints them. Each selection yields a list of RicevutaInLotto
 * that stampaRicevuteLotto consumes in order. Printing reads the layout once, reuses two prepared
 * statements, draws each receipt through disegnaRicevuta, and marks that payment's flags straight
 * after drawing it.
 */
#include "RicevuteLotto.h"

#include "StampaRicevuta.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/TypedNumber.h"
#include "platform/Values.h"

#include <QSqlError>
#include <QSqlQuery>

namespace payments {

namespace {

// The receipt's order of the batches: the year written in the number (as text), then the number;
// the unnumbered first.
const QString kOrdineRicevute =
    QStringLiteral(" ORDER BY substr(numeroricevuta, -4), CAST(numeroricevuta AS INTEGER), Id");

// Compared in capitals, so "iscrizione" and "Iscrizione" both print as enrolments.
QString tipoInLotto(const QString& tipoRata) {
    return tipoRata.toUpper() == QLatin1String("ISCRIZIONE") ? QStringLiteral("Iscrizione")
                                                             : QStringLiteral("Rata");
}

// `dove` is appended as it stands; callers pass fixed conditions whose ? placeholders are bound
// from `valori`.
std::vector<RicevutaInLotto> elenco(const QSqlDatabase& db, const QString& dove, const QVariantList& valori) {
    QSqlQuery q = platform::execForwardOnly(
        db, QStringLiteral("SELECT Id, tipo_rata FROM Pagamenti_1 WHERE ") + dove + kOrdineRicevute, valori);
    std::vector<RicevutaInLotto> ricevute;
    while (q.next())
        ricevute.push_back({q.value(0).toLongLong(), tipoInLotto(q.value(1).toString())});
    return ricevute;
}

} // namespace

// The checks run in this order: empty ends the command; a non-number is "Dato errato."; fewer than
// four trimmed characters asks for four digits; then a number beyond 16 bits is again "Dato
// errato.". For example "12" asks for four digits, and "99999" passes the length check but fails
// the 16-bit one.
RispostaLotto rispostaAnno(const QString& risposta) {
    if (risposta.trimmed().isEmpty())
        return {RispostaLotto::Esito::Fine, 0,
                QStringLiteral("Dato richiesto non inserito. Funzione terminata")};
    const std::optional<double> n = platform::typedNumber(risposta);
    const std::optional<qint16> anno = n ? platform::int16HalfEven(*n) : std::nullopt;
    if (!n)
        return {RispostaLotto::Esito::DiNuovo, 0, QStringLiteral("Dato errato.")};
    if (risposta.trimmed().size() < 4)
        return {RispostaLotto::Esito::DiNuovo, 0, QStringLiteral("Inserire l'anno a 4 cifre.")};
    if (!anno)
        return {RispostaLotto::Esito::DiNuovo, 0, QStringLiteral("Dato errato.")};
    return {RispostaLotto::Esito::Valore, *anno, {}};
}

RispostaLotto rispostaNumero(const QString& risposta) {
    const std::optional<double> n = platform::typedNumber(risposta);
    const std::optional<qint16> numero = n ? platform::int16HalfEven(*n) : std::nullopt;
    if (!numero)
        return {RispostaLotto::Esito::DiNuovo, 0, QStringLiteral("Dato non numerico.")};
    return {RispostaLotto::Esito::Valore, *numero, {}};
}

RispostaData rispostaData(const QString& risposta) {
    if (risposta.trimmed().isEmpty())
        return {std::nullopt, QStringLiteral("Dato richiesto non inserito. ")};
    // The trimmed text is read day first.
    const std::optional<QDate> data = platform::readDayFirstDate(risposta.trimmed());
    if (!data)
        return {std::nullopt, QStringLiteral("Dato errato.")};
    return {data, {}};
}

QString messaggioRicevuteStampate(int stampate) {
    return QStringLiteral("Ricevute  stampate ") + QString::number(stampate);
}

std::vector<RicevutaInLotto> ricevutePerNumero(const QSqlDatabase& db, int anno, int primo, int ultimo) {
    std::vector<RicevutaInLotto> ricevute;
    // An inverted range returns empty without touching the database.
    if (ultimo < primo)
        return ricevute;
    // The year written in the number, as the numbering writes it: the payment's date may be of
    // another year (a payment of 31 December numbered in January).
    const QString sql = QStringLiteral("SELECT Id, tipo_rata FROM Pagamenti_1 WHERE numeroricevuta = ? "
                                       "ORDER BY Id LIMIT 1");
    // Prepared once and executed once per number; finish() releases each result so the next exec
    // can reuse the statement.
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw platform::statementFailure(q.lastError(), sql, false);
    // Padded like the numbering's year: anno 2024 gives "/2024", anno 24 gives "/0024".
    const QString suffisso = QLatin1Char('/') + QString::number(anno).rightJustified(4, QLatin1Char('0'));
    // A wide counter: the range may end at the largest number a receipt can have.
    for (qint64 n = primo; n <= ultimo; ++n) {
        // For primo 5, ultimo 7 and anno 2024 this looks up "5/2024", "6/2024" and "7/2024"; a
        // number with no payment is skipped, and LIMIT 1 keeps the lowest Id among duplicates.
        q.addBindValue(QString::number(n) + suffisso);
        if (!q.exec())
            throw platform::statementFailure(q.lastError(), sql, true);
        if (q.next())
            ricevute.push_back({q.value(0).toLongLong(), tipoInLotto(q.value(1).toString())});
        q.finish();
    }
    return ricevute;
}

std::vector<RicevutaInLotto> ricevutePerData(const QSqlDatabase& db, const QDate& dal, const QDate& al) {
    // The upper bound is the day after `al`, compared as ISO text, so a stored value on `al` that
    // carries a time after the date still falls inside the range.
    return elenco(db, QStringLiteral("Data >= ? AND Data < ?"),
                  {dal.toString(Qt::ISODate), al.addDays(1).toString(Qt::ISODate)});
}

std::vector<RicevutaInLotto> ricevuteDifferite(const QSqlDatabase& db) {
    return elenco(db, QStringLiteral("stampadifferitaricevuta <> 0"), {});
}

int stampaRicevuteLotto(const QSqlDatabase& db, const std::vector<RicevutaInLotto>& ricevute,
                        platform::PrintDevice& device) {
    // An empty list prints nothing and does not read the layout, so a missing Varie row raises no
    // error here.
    if (ricevute.empty())
        return 0;
    const LayoutRicevuta layout = leggiLayoutRicevuta(db);
    const QString leggi = QStringLiteral("SELECT * FROM Pagamenti_1 WHERE Id = ?");
    const QString segna = QStringLiteral("UPDATE Pagamenti_1 SET stampadifferitaricevuta = 0, "
                                         "stamparicevuta = 0, ricevutastampata = 1 WHERE Id = ?");
    QSqlQuery riga(db);
    QSqlQuery flag(db);
    if (!riga.prepare(leggi))
        throw platform::statementFailure(riga.lastError(), leggi, false);
    if (!flag.prepare(segna))
        throw platform::statementFailure(flag.lastError(), segna, false);
    int stampate = 0;
    for (const RicevutaInLotto& r : ricevute) {
        riga.addBindValue(r.id);
        if (!riga.exec())
            throw platform::statementFailure(riga.lastError(), leggi, true);
        // A payment that is no longer found is neither printed nor counted.
        if (!riga.next())
            continue; // deleted since the selection
        const QSqlRecord pagamento = riga.record();
        // The read is released before the flag update runs on the same connection.
        riga.finish();
        // A printer per receipt, ended by dueCopie, makes each receipt its own document.
        platform::Printer printer(device);
        disegnaRicevuta(printer, layout, pagamento, r.tipo);
        // Written at once: a failure further on leaves this one printed and the rest waiting.
        flag.addBindValue(r.id);
        if (!flag.exec())
            throw platform::statementFailure(flag.lastError(), segna, true);
        // Counted only once its flags are written, so the returned number matches the rows marked
        // printed.
        ++stampate;
    }
    return stampate;
}

} // namespace payments
