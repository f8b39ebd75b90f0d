/*
 * Turns a subscription row into an instalment plan, checks it, and derives each instalment's
 * amount, period and state. It proposes the next instalment from the last payment kind and records
 * an instalment payment with the subscription's updates in one transaction. The plan from
 * pianoDaAbbonamento feeds pianoValido, then statoRata, which uses periodoRata and importoRata,
 * and registraRata stores the result.
 */
#include "Rate.h"

#include "RegistrazioneVersamento.h"

#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Values.h"

namespace payments {

namespace {

// A field that is missing, not a number, or gives no integer becomes 0, which pianoValido then
// rejects for the plan's counts.
int interoPiano(const QSqlRecord& r, const char* campo) {
    const std::optional<double> n = platform::numberOf(r.value(QLatin1String(campo)));
    if (!n)
        return 0;
    return platform::int16HalfEven(*n).value_or(0);
}

// An amount that cannot be read counts as zero.
platform::Money importoPiano(const QSqlRecord& r, const char* campo) {
    return platform::Money::fromDatabase(r.value(QLatin1String(campo))).value_or(platform::Money());
}

} // namespace

PianoRate pianoDaAbbonamento(const QSqlRecord& a) {
    PianoRate p;
    p.numeroRate = interoPiano(a, "Numerorate");
    p.cadenzaMesi = interoPiano(a, "cadenzarate");
    p.durataMesi = interoPiano(a, "durataabbonamento");
    p.primaRata = importoPiano(a, "primarata");
    p.quotaTotale = importoPiano(a, "quotatotale");
    // The end date is tried as ISO text, then as day-first text; when neither reads, it stays
    // invalid and pianoValido fails.
    const QString fine = a.value(QStringLiteral("DataFineAbbonamento")).toString();
    p.fineAbbonamento = QDate::fromString(fine, Qt::ISODate);
    if (!p.fineAbbonamento.isValid())
        p.fineAbbonamento = platform::readDayFirstDate(fine).value_or(QDate());
    return p;
}

// The last instalment must keep at least one month. Three instalments every 4 months need a
// duration above 8: 12 passes with a last period of 4 months, and 8 fails.
bool pianoValido(const PianoRate& p) {
    return p.numeroRate >= 1 && p.numeroRate <= 10 && p.cadenzaMesi >= 1 && p.durataMesi >= 1 &&
           p.fineAbbonamento.isValid() && (p.numeroRate - 1) * p.cadenzaMesi < p.durataMesi;
}

platform::Money importoRata(const PianoRate& p, int k) {
    if (k == 1)
        return p.primaRata;
    if (p.numeroRate <= 1)
        return {};
    const qint64 resto = (p.quotaTotale - p.primaRata).cents();
    const qint64 parti = p.numeroRate - 1;
    const qint64 modulo = (2 * (resto < 0 ? -resto : resto) + parti) / (2 * parti);
    return platform::Money::fromCents(resto < 0 ? -modulo : modulo);
}

// "Rata 2" gives 3, or 2 when the last payment was incomplete. A result past numeroRate or below 1
// falls back to 1, so "Rata 2" with two instalments gives 1. Only the first four digits count.
int rataProposta(const std::optional<QString>& ultimoTipoRata, bool incompleto, int numeroRate) {
    if (!ultimoTipoRata || ultimoTipoRata->left(4).toUpper() != QLatin1String("RATA"))
        return 1;
    // The number after "Rata ", read as far as it goes.
    QString cifre;
    for (const QChar c : ultimoTipoRata->mid(5).trimmed()) {
        if (!platform::isDigit(c))
            break;
        cifre += c;
    }
    const int k = cifre.left(4).toInt() + (incompleto ? 0 : 1);
    return k > numeroRate || k < 1 ? 1 : k;
}

// The newest live payment for this member and subscription; on equal dates the higher Id wins.
std::optional<QString> ultimoTipoRata(const QSqlDatabase& db, qint64 codiceVisivo, qint64 codiceAbbonamento) {
    QSqlQuery q = platform::exec(db,
                                 QStringLiteral("SELECT tipo_rata FROM Pagamenti_1 WHERE Codice = ? AND "
                                                "CodiceAbbonamento = ? AND Ricevutaannullata = 0 "
                                                "ORDER BY Data DESC, Id DESC LIMIT 1"),
                                 {codiceVisivo, codiceAbbonamento});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// The period always starts the day after the subscription's current end, whatever k is. With an
// end of 31 Jan and a cadence of 4, it runs 1 Feb to 31 May; the last instalment takes the months
// left.
PeriodoRata periodoRata(const PianoRate& p, int k) {
    const QDate inizio = p.fineAbbonamento.addDays(1);
    const int mesi = k < p.numeroRate ? p.cadenzaMesi : p.durataMesi - (p.numeroRate - 1) * p.cadenzaMesi;
    return {inizio, inizio.addMonths(mesi).addDays(-1)};
}

StatoRata statoRata(const PianoRate& piano, int k, const QSqlRecord& a) {
    StatoRata s;
    s.rata = k;
    const PeriodoRata periodo = periodoRata(piano, k);
    s.inizio = periodo.inizio;
    // For an incomplete payment the due amount is the stored residue, and the end does not
    // advance.
    s.debito = platform::truthOf(a.value(QStringLiteral("PagamentoIncompleto")));
    if (!s.debito) {
        s.dovuta = importoRata(piano, k);
        s.fine = periodo.fine;
        s.fineNormale = periodo.fine;
        return s;
    }
    s.dovuta = importoPiano(a, "ImportoResiduo");
    s.fine = s.inizio;
    const QString fineNormale = a.value(QStringLiteral("finenormaleabbonamento")).toString();
    s.fineNormale = QDate::fromString(fineNormale.left(10), Qt::ISODate);
    s.ingressiNormali = interoPiano(a, "numeroNormaleIngressi");
    return s;
}

QSqlRecord leggiRigaRate(const QSqlDatabase& db, qint64 riga) {
    QSqlQuery q =
        platform::exec(db, QStringLiteral("SELECT * FROM AbbonamentiClienti WHERE rowid = ?"), {riga});
    if (!q.next())
        throw platform::DatabaseError(platform::dberr::RowMissing, QStringLiteral("Abbonamento non trovato"));
    return q.record();
}

qint64 registraRata(const QSqlDatabase& db, const QVariantMap& riga, qint64 chiaveAbbonamento,
                    const StatoRata& stato, const QDate& fine, const EffettiRata& effetti,
                    const std::function<void(qint64 idPagamento)>& nellaTransazione) {
    platform::Transaction unità(db);
    const qint64 id = platform::insertRow(db, QStringLiteral("Pagamenti_1"), riga);
    const QSqlQuery q = platform::exec(
        db,
        QStringLiteral("UPDATE AbbonamentiClienti SET DataFineAbbonamento = ?, "
                       "finenormaleabbonamento = ?, numeroNormaleIngressi = ? "
                       "WHERE rowid = ?"),
        {fine.toString(Qt::ISODate),
         stato.fineNormale.isValid() ? QVariant(stato.fineNormale.toString(Qt::ISODate)) : QVariant(),
         stato.ingressiNormali, chiaveAbbonamento});
    // A missing subscription throws here, taking the inserted payment back with it.
    if (q.numRowsAffected() != 1)
        throw platform::DatabaseError(platform::dberr::RowMissing, QStringLiteral("Abbonamento non trovato"));
    if (effetti.ingressiEffettuati)
        platform::exec(
            db, QStringLiteral("UPDATE AbbonamentiClienti SET IngressiEffettuatiPeriodo = ? WHERE rowid = ?"),
            {*effetti.ingressiEffettuati, chiaveAbbonamento});
    // The debt fields are written in the same transaction, before the receipt step sees the key.
    registraDebito(db, chiaveAbbonamento, effetti.residuo, effetti.ripristino, effetti.fineNormale);
    if (nellaTransazione)
        nellaTransazione(id);
    unità.commit();
    return id;
}

} // namespace payments
