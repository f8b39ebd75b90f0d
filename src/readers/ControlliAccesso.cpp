/*
 * Judges a member's subscription row against the admission rules: entries left, the reader's bit
 * in the Tornelli mask, the dates with their grace, and running shifts. Values are read leniently:
 * numbers are rounded, times are parsed as "H:MM", and an unreadable value makes the rule answer
 * false rather than fail. Only the shift checks query the database, through turnoInCorsoOra, which
 * throws. TurnoInCorso and VerificaTurnoCorretto catch that throw and report it to the operator.
 */
#include "ControlliAccesso.h"

#include "common/Schema.h"
#include "platform/Database.h"
#include "platform/NumberedError.h"
#include "platform/Values.h"
#include "subscriptions/AbbonamentiSoci.h"

#include <QSqlQuery>

namespace readers {

namespace {

// Rounds to the nearest whole, halves away from zero: 2.5 gives 3 and 2.4 gives 2. Empty,
// non-numeric or infinite values give nothing.
std::optional<qint64> interoAccesso(const QVariant& valore) {
    const auto n = platform::numberOf(valore);
    if (!n || !std::isfinite(*n))
        return std::nullopt;
    return static_cast<qint64>(std::llround(*n));
}

// "HH:MM" (or "H:MM", seconds ignored) as minutes of the day.
std::optional<int> minutiDelGiorno(const QVariant& valore) {
    if (platform::isNullValue(valore))
        return std::nullopt;
    // "9:05:30" splits into three parts, and only the first two count: 9*60+5 = 545.
    const QStringList parti = valore.toString().trimmed().split(QLatin1Char(':'));
    if (parti.size() < 2 || !platform::allDigits(parti[0]) || !platform::allDigits(parti[1]))
        return std::nullopt;
    const int ore = parti[0].toInt();
    const int minuti = parti[1].toInt();
    // Hours above 23 or minutes above 59 are rejected, so "24:00" gives nothing.
    if (ore > 23 || minuti > 59)
        return std::nullopt;
    return ore * 60 + minuti;
}

// The rule; a database failure throws.
bool turnoInCorsoOra(const QSqlDatabase& db, int attività, int turno, const QDateTime& istante) {
    // Only the first row, in row order, with this activity and number is read.
    QSqlQuery q = platform::execForwardOnly(
        db,
        QStringLiteral("SELECT Giorno, InizioTurno, FineTurno FROM Turni "
                       "WHERE \"NumeroAttività\" = ? AND NumeroTurno = ? ORDER BY rowid LIMIT 1"),
        {attività, turno});
    if (!q.next())
        return false;
    const auto giorno = interoAccesso(q.value(0));
    const auto inizio = minutiDelGiorno(q.value(1));
    const auto fine = minutiDelGiorno(q.value(2));
    const int adesso = istante.time().hour() * 60 + istante.time().minute();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so minus 1 matches the stored 0-based day.
    // Wednesday 14:30 is day 2, minute 870, inside a 14:00–15:30 shift (840 to 930, both ends
    // included).
    return giorno && *giorno == istante.date().dayOfWeek() - 1 && inizio && fine && adesso >= *inizio &&
           adesso <= *fine;
}

} // namespace

bool VerificaIngressiDisponibili(const QSqlRecord& abbonamento) {
    const auto usati = platform::numberOf(abbonamento.value(QStringLiteral("IngressiEffettuatiPeriodo")));
    const auto consentiti =
        platform::numberOf(abbonamento.value(QStringLiteral("IngressiConsentitiPeriodo")));
    // Both values must be numbers: 4 used of 5 allowed passes, 5 of 5 does not.
    return usati && consentiti && *usati < *consentiti;
}

bool VerificaLettoreValido(const QSqlRecord& abbonamento, int lettore) {
    if (lettore < 1 || lettore > 32)
        return false;
    const auto maschera = interoAccesso(abbonamento.value(QStringLiteral("Tornelli")));
    if (!maschera)
        return false;
    // The cast keeps the low 32 bits, so a stored -2147483648 is bit 31 alone, reader 32. Mask 5
    // (binary 101) allows readers 1 and 3.
    const auto bit = static_cast<quint32>(*maschera);
    return (bit >> (lettore - 1)) & 1U;
}

bool VerificaAbbonamentoInCorso(const QSqlRecord& abbonamento, const QDate& oggi, int giorniTolleranza) {
    const auto inizio = subscriptions::leggiData(abbonamento.value(QStringLiteral("DataInizioAbbonamento")));
    const auto fine = subscriptions::leggiData(abbonamento.value(QStringLiteral("DataFineAbbonamento")));
    if (!inizio || !fine)
        return false;
    // The row's own grace adds to the settings' days; an unreadable row value counts 0.
    const qint64 grazia =
        giorniTolleranza + interoAccesso(abbonamento.value(QStringLiteral("giornitolleranza"))).value_or(0);
    if (*inizio > oggi)
        return false;
    // Before the end, daysTo is negative and passes. With an end of 10 March and a grace of 2, the
    // 12th passes (2) and the 13th does not (3).
    return fine->daysTo(oggi) <= grazia;
}

bool TurnoInCorso(platform::Dialogs& operatore, const QSqlDatabase& db, int attività, int turno,
                  const QDateTime& istante) {
    // turnoInCorsoOra throws on a database failure; here that becomes a message and false.
    try {
        return turnoInCorsoOra(db, attività, turno, istante);
    } catch (const std::exception& e) {
        platform::msgBox(operatore, platform::errorText(e));
        return false;
    }
}

bool Turnoold(int, int) {
    return false;
}

bool VerificaTurnoCorretto(platform::Dialogs& operatore, const QSqlDatabase& db,
                           const QSqlRecord& abbonamento, qint64 codiceSocio, const QDateTime& adesso) {
    const QString attività = abbonamento.value(QString::fromUtf8("attività")).toString();
    // "0" allows any activity without reading the database.
    if (attività == QLatin1String("0"))
        return true;
    QList<qint64> consentite;
    // "3-5" gives activities 3 and 5. Pieces that are not numbers are dropped, and when none
    // remains no shift can match.
    for (const QString& pezzo : attività.split(QLatin1Char('-'), Qt::SkipEmptyParts))
        if (const auto n = interoAccesso(pezzo.trimmed()))
            consentite << *n;
    if (consentite.isEmpty())
        return false;
    bool inCorso = false;
    try {
        QSqlQuery q = platform::execForwardOnly(
            db,
            QString::fromUtf8(
                "SELECT \"NumeroAttività\", Turni FROM \"IscrizioniAttività\" WHERE IdUtente = ?"),
            {codiceSocio});
        // Stops at the first enrolled shift found running. Rows of activities the subscription
        // does not list are skipped.
        while (!inCorso && q.next()) {
            const auto numero = interoAccesso(q.value(0));
            if (!numero || !consentite.contains(*numero))
                continue;
            // An empty piece is shift 0, which no shift has.
            for (const QString& pezzo : q.value(1).toString().split(QLatin1Char('-')))
                if (turnoInCorsoOra(db, static_cast<int>(*numero),
                                    static_cast<int>(interoAccesso(pezzo.trimmed()).value_or(0)), adesso)) {
                    inCorso = true;
                    break;
                }
        }
    } catch (const std::exception& e) {
        // A failure in the enrolment query or in any shift lookup ends the search here, and
        // inCorso keeps the value it had.
        platform::showFailure(operatore, QStringLiteral("la verifica dei turni del socio"), e);
    }
    return inCorso;
}

bool VerificaNumeroIngressi() {
    return false;
}

} // namespace readers
