/*
 * Generates the payment benchmarks' stress data by formula rather than at random, so each
 * generation writes the same rows. fillMembers writes the badge catalogue, the two subscription
 * types, the members and their subscriptions. fillPaymentRows then writes each member's payment
 * per season, numbering receipts per calendar year, and fillTransitsAndRecharges writes gate
 * transits and card recharges. All the tables meet on the same member numbers, surnames and
 * badges, given by paySurname and payBadge, and every date is stored as ISO text.
 */
#include "BenchPayments.h"

#include "BenchDesk.h"
#include "platform/Database.h"

#include <QSqlQuery>
#include <QVariant>
#include <array>
#include <iterator>

namespace bench {

namespace {

const char* const kPaySurnames[] = {"Rossi",    "Russo",   "Ferrari", "Esposito", "Bianchi",
                                    "Romano",   "Colombo", "Ricci",   "Marino",   "Greco",
                                    "Bruno",    "Gallo",   "Conti",   "De Luca",  "Costa",
                                    "Giordano", "Mancini", "Rizzo",   "Lombardi", "Moretti"};
const char* const kPayMonths[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                  "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};

QString payBadge(int member) {
    // Badges cycle through the catalogue's 0001 to 9999: member 1 gets "0002", member 9998 gets
    // "9999" and member 9999 gets "0001", so badges repeat every 9999 members.
    return QStringLiteral("%1").arg(member % 9999 + 1, 4, 10, QLatin1Char('0'));
}

QString paySurname(int member) {
    // Surnames repeat every 20 members, so many members share one.
    return QString::fromLatin1(kPaySurnames[member % std::size(kPaySurnames)]);
}

// A day of the benchmarks' span, spread by `n`.
QDate paySpanDay(qint64 n) {
    const QDate first(kPaymentFirstSeason, 9, 1);
    // The day wraps at the span's length, so days run from 1 September 2014 up to the day before
    // paymentsLastDay and never reach that day itself. For example, n = 0 gives 1 September 2014.
    return first.addDays(n % first.daysTo(paymentsLastDay()));
}

void fillMembers(const QSqlDatabase& d) {
    QSqlQuery badge = prepared(d, QStringLiteral("INSERT INTO catalogo_badge (Num_Badge) VALUES (?)"));
    // The catalogue holds every four-digit badge that payBadge can give.
    for (int i = 1; i <= 9999; ++i) {
        badge.addBindValue(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
        badge.exec();
    }
    QSqlQuery member = prepared(
        d, QStringLiteral(
               "INSERT INTO Anagrafica (Codice, CodiceVisivo, Cognome, Nome, DataNascita, NumeroBadge, "
               "DataInizioIscrizione, DataFineIscrizione, Citta, Is_personale, Abilitato) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Roma', ?, 1)"));
    QSqlQuery subscription =
        prepared(d, QStringLiteral(
                        "INSERT INTO AbbonamentiClienti (CodiceCliente, codiceabbonamento, NomeAbbonamento, "
                        "DataInizioAbbonamento, DataFineAbbonamento, QuotaMensile, QuotaTrimestrale, "
                        "QuotaAnnuale, giornaliero) VALUES (?, ?, ?, ?, ?, 45, 120, 400, 8)"));
    // These fees match the ones bound for the members' subscriptions below.
    platform::exec(
        d, QStringLiteral("INSERT INTO Abbonamenti (codiceabbonamento, NomeAbbonamento, QuotaMensile, "
                          "QuotaTrimestrale, QuotaAnnuale, giornaliero) VALUES "
                          "(1, 'Sala', 45, 120, 400, 8), (2, 'Corsi', 45, 120, 400, 8)"));
    for (int i = 1; i <= kPaymentMembers; ++i) {
        // Membership starts are 31 days apart along the span and wrap back when the span runs out.
        const QDate start = paySpanDay(static_cast<qint64>(i) * 31);
        member.addBindValue(i);
        member.addBindValue(i);
        member.addBindValue(paySurname(i));
        member.addBindValue(QStringLiteral("Nome%1").arg(i));
        // Birth dates cycle over 15000 days from 1 January 1960.
        member.addBindValue(QDate(1960, 1, 1).addDays(i % 15000).toString(Qt::ISODate));
        member.addBindValue(payBadge(i));
        member.addBindValue(start.toString(Qt::ISODate));
        // A membership ends the day before its first anniversary: a start of 1 September 2014 ends
        // on 31 August 2015.
        member.addBindValue(start.addYears(1).addDays(-1).toString(Qt::ISODate));
        // Every 500th member is staff.
        member.addBindValue(i % 500 == 0 ? 1 : 0);
        member.exec();
        // Even members get a second subscription, "Corsi", after the "Sala" one.
        for (int s = 0; s < (i % 2 == 0 ? 2 : 1); ++s) {
            // Ends from a year before the benchmarks' day to a few months after it.
            const QDate end = paymentsLastDay().addDays(i % 500 - 365);
            subscription.addBindValue(i);
            subscription.addBindValue(s + 1);
            subscription.addBindValue(s == 0 ? QStringLiteral("Sala") : QStringLiteral("Corsi"));
            // Each subscription is a month long and ends at `end`. For example, member 365 gets 16
            // February to 15 March 2024, ending on the benchmarks' day. Across members, i % 500 -
            // 365 spreads the ends from 365 days before that day to 134 days after it.
            subscription.addBindValue(end.addMonths(-1).addDays(1).toString(Qt::ISODate));
            subscription.addBindValue(end.toString(Qt::ISODate));
            subscription.exec();
        }
    }
    // The code counter is left at the last member's code.
    platform::exec(d, QStringLiteral("UPDATE numero_codice SET Codice = ?"), {kPaymentMembers});
}

void fillPaymentRows(const QSqlDatabase& d) {
    QSqlQuery payment = prepared(
        d, QStringLiteral(
               "INSERT INTO Pagamenti_1 (Codice, codicecliente, Cognome, Nome, Indirizzo, \"Città\", "
               "NumeroBadge, Data, Importo, ImportoNormale, tipo_rata, rata, tipo_abbonamento, "
               "CodiceAbbonamento, inizioperiodo, fineperiodo, Contanti, Bancomat, numeroricevuta, "
               "stamparicevuta, stampadifferitaricevuta, ricevutastampata, Ricevutaannullata) "
               "VALUES (?, ?, ?, ?, 'Via Roma 1', 'Roma', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
               "?, ?)"));
    // Receipt numbers restart each calendar year. The 16 slots cover 2014 to 2029, while the days
    // made here end in 2024.
    std::array<int, 16> lastNumber{}; // by calendar year from kPaymentFirstSeason
    for (int n = 0; n < kPaymentRows; ++n) {
        // Rows go member by member within a season: n = 0 to 99999 are season 0 (2014-2015), and n
        // = 100000 is member 1's payment for 2015-2016.
        const int m = n % kPaymentMembers + 1;
        const int season = n / kPaymentMembers;
        const QDate first(kPaymentFirstSeason + season, 9, 1);
        // The last season is cut at the benchmarks' day, so no payment falls after it.
        const QDate last = std::min(first.addYears(1).addDays(-1), paymentsLastDay());
        const QDate day =
            first.addDays((static_cast<qint64>(m) * 37 + season * 11) % (first.daysTo(last) + 1));

        QString tipo = QStringLiteral("mensile");
        QString rata = QString::fromLatin1(kPayMonths[day.month() - 1]);
        // Monthly fees are 40, 45 or 50 by member number modulo 3; member 7, for example, pays 45.
        double importo = 40 + m % 3 * 5;
        QDate fine = day.addMonths(1).addDays(-1);
        switch (m % 20) {
        case 0:
            tipo = QStringLiteral("iscrizione");
            rata.clear();
            importo = 25.5;
            // An enrolment covers to the end of its season, even past the benchmarks' day.
            fine = first.addYears(1).addDays(-1);
            break;
        case 1:
            tipo = QStringLiteral("ingresso giornaliero");
            rata.clear();
            importo = 8;
            fine = day;
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            tipo = QStringLiteral("trimestrale");
            importo = 120;
            fine = day.addMonths(3).addDays(-1);
            break;
        default:
            break;
        }
        // Payments are for courses only for even members in odd seasons.
        const bool corsi = m % 2 == 0 && season % 2 == 1;
        const bool numbered = n % 10 != 7;
        const bool deferred = numbered && n % 25 == 3;
        QVariant number;
        if (numbered) {
            // Numbers follow the order of insertion within a year, not the order of days; a row
            // without a number leaves its year's count alone.
            int& k = lastNumber[static_cast<size_t>(day.year() - kPaymentFirstSeason)];
            // The count is increased before use, so each year's first receipt is "1/yyyy".
            number = QStringLiteral("%1/%2").arg(++k).arg(day.year());
        }
        // Values must be added in exactly the order of the statement's question marks.
        payment.addBindValue(m);
        payment.addBindValue(m);
        payment.addBindValue(paySurname(m));
        payment.addBindValue(QStringLiteral("Nome%1").arg(m));
        payment.addBindValue(payBadge(m));
        payment.addBindValue(day.toString(Qt::ISODate));
        payment.addBindValue(importo);
        payment.addBindValue(importo);
        payment.addBindValue(tipo);
        payment.addBindValue(rata);
        payment.addBindValue(corsi ? QStringLiteral("Corsi") : QStringLiteral("Sala"));
        payment.addBindValue(corsi ? 2 : 1);
        payment.addBindValue(day.toString(Qt::ISODate));
        payment.addBindValue(fine.toString(Qt::ISODate));
        // Every 4th row is paid by card (Bancomat 1) and the rest in cash (Contanti 1).
        payment.addBindValue(n % 4 == 0 ? 0 : 1);
        payment.addBindValue(n % 4 == 0 ? 1 : 0);
        payment.addBindValue(number);
        // A numbered receipt is either printed at once (the first and third flags set to 1) or
        // deferred (only the middle flag set); rows without a number have all three flags at 0.
        payment.addBindValue(numbered && !deferred ? 1 : 0);
        payment.addBindValue(deferred ? 1 : 0);
        payment.addBindValue(numbered && !deferred ? 1 : 0);
        // Every 33rd row is annulled, whatever its receipt.
        payment.addBindValue(n % 33 == 0 ? 1 : 0);
        payment.exec();
    }
    const int lastYear = paymentsLastDay().year();
    // The settings' last receipt is the final number counted for the benchmarks' year, so it
    // matches that year's rows.
    platform::exec(d, QStringLiteral("UPDATE Varie SET ultimaricevuta = ?"),
                   {QStringLiteral("%1/%2")
                        .arg(lastNumber[static_cast<size_t>(lastYear - kPaymentFirstSeason)])
                        .arg(lastYear)});
}

void fillTransitsAndRecharges(const QSqlDatabase& d) {
    QSqlQuery transit =
        prepared(d, QStringLiteral("INSERT INTO Transiti (Data, Ora, Cognome, Nome, Codice, NumeroBadge, "
                                   "PosizioneLettore, nota) VALUES (?, ?, ?, ?, ?, ?, 'Ingresso', '')"));
    for (int n = 0; n < kPaymentTransits; ++n) {
        // Members are picked as n times 7919 modulo the member count, plus 1: n = 1 gives member
        // 7920 and n = 2 gives member 15839.
        const int m = static_cast<int>(static_cast<qint64>(n) * 7919 % kPaymentMembers) + 1;
        // The day advances one step along the span every 570 transits.
        transit.addBindValue(paySpanDay(n / 570).toString(Qt::ISODate));
        // Hours run from 07 to 20 and minutes from 00 to 59, both taken from n; for example, n =
        // 15 gives "08:15".
        transit.addBindValue(QStringLiteral("%1:%2")
                                 .arg(7 + n % 14, 2, 10, QLatin1Char('0'))
                                 .arg(n % 60, 2, 10, QLatin1Char('0')));
        transit.addBindValue(paySurname(m));
        transit.addBindValue(QStringLiteral("Nome%1").arg(m));
        transit.addBindValue(m);
        transit.addBindValue(payBadge(m));
        transit.exec();
    }
    QSqlQuery recharge = prepared(
        d, QStringLiteral("INSERT INTO prepagato (NumeroCarta, Data, Importo, Nome, Cognome, CodiceVisivo) "
                          "VALUES (?, ?, ?, ?, ?, ?)"));
    for (int n = 0; n < kPaymentRecharges; ++n) {
        // For example, n = 1 gives member 4730, which is 104729 modulo 100000, plus 1.
        const int m = static_cast<int>(static_cast<qint64>(n) * 104729 % kPaymentMembers) + 1;
        recharge.addBindValue(payBadge(m));
        // Each recharge moves 3.25 days along the span, rounded down: n = 1 lands 3 days in, and n
        // = 4 lands 13 days in.
        recharge.addBindValue(paySpanDay(static_cast<qint64>(n) * 13 / 4).toString(Qt::ISODate));
        // Amounts are 10, 20, 30, 40 or 50, by n modulo 5.
        recharge.addBindValue(10 + n % 5 * 10);
        recharge.addBindValue(QStringLiteral("Nome%1").arg(m));
        recharge.addBindValue(paySurname(m));
        recharge.addBindValue(m);
        recharge.exec();
    }
}

} // namespace

QDate paymentsLastDay() {
    return {2024, 3, 15};
}

void fillPaymentMembers(const QSqlDatabase& d) {
    fillMembers(d);
}

void fillPayments(const QSqlDatabase& d) {
    // Members go first, because the payments, transits and recharges reuse their numbers, names
    // and badges.
    fillMembers(d);
    fillPaymentRows(d);
    fillTransitsAndRecharges(d);
}

int runOnPayments(int argc, char** argv, QString& dataFolder) {
    // A different marker name makes an existing cache folder be generated again.
    return runOnDesk(argc, argv, QStringLiteral("payments"), "payments-v1", fillPayments, dataFolder);
}

} // namespace bench
