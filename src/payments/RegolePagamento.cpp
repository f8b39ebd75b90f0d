/*
 * Formats amounts for the payment boxes in four styles, reads an amount box, and computes the
 * targets and shifts that align a period's start. A fixed table of period and daily fee types,
 * plus a separate enrolment type, is searched by trimmed, case-insensitive text; proponiQuota
 * turns a type, the subscription's amount columns and a start date into the proposed amount,
 * entries and period end. Month names and the text of a new membership end complete the helpers.
 */
#include "RegolePagamento.h"

#include "platform/Dates.h"
#include "platform/ItalianNumbers.h"

#include <array>

namespace payments {

using platform::Money;

namespace {

// The pieces of an amount as the patterns write them: sign, whole units and cents.
struct Parti {
    bool negativo;
    quint64 unità;
    int centesimi;
};

Parti parti(Money importo) {
    const qint64 c = importo.cents();
    // The magnitude is taken in unsigned arithmetic so negating the most negative cents value
    // cannot overflow; -1234 cents gives negative, 12 units, 34 cents.
    const quint64 m = c < 0 ? 0 - static_cast<quint64>(c) : static_cast<quint64>(c);
    return {c < 0, m / 100, static_cast<int>(m % 100)};
}

QString dueCifre(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString conSegno(bool negativo, const QString& testo) {
    return negativo ? QLatin1Char('-') + testo : testo;
}

} // namespace

QString formatoVersato(Money importo) {
    const Parti p = parti(importo);
    // At least two whole digits, grouped by groupThousands, and always two decimals: 50 cents
    // gives "00,50".
    const QString intero =
        platform::groupThousands(QString::number(p.unità).rightJustified(2, QLatin1Char('0')));
    return conSegno(p.negativo, intero + QLatin1Char(',') + dueCifre(p.centesimi));
}

// No grouping, no decimals when the cents are 0, and a trailing zero dropped: 1250 cents gives
// "12,5", 1200 gives "12", 1205 gives "12,05".
QString formatoResiduo(Money importo) {
    const Parti p = parti(importo);
    QString testo = QString::number(p.unità);
    if (p.centesimi != 0) {
        QString decimali = dueCifre(p.centesimi);
        if (decimali.endsWith(QLatin1Char('0')))
            decimali.chop(1);
        testo += QLatin1Char(',') + decimali;
    }
    return conSegno(p.negativo, testo);
}

QString formatoQuota(Money importo) {
    const Parti p = parti(importo);
    // Under one unit the whole part is left empty: 50 cents gives ",50", -50 cents gives "-,50".
    const QString intero = p.unità == 0 ? QString() : platform::groupThousands(QString::number(p.unità));
    return conSegno(p.negativo, intero + QLatin1Char(',') + dueCifre(p.centesimi));
}

// Plain units and two decimals with no grouping: 5 cents gives "0,05".
QString formatoDebito(Money importo) {
    const Parti p = parti(importo);
    return conSegno(p.negativo, QString::number(p.unità) + QLatin1Char(',') + dueCifre(p.centesimi));
}

// An empty or blank box reads as 0; otherwise Money::parse decides, nullopt when it cannot read
// the text.
std::optional<Money> leggiCasellaImporto(const QString& testo) {
    if (testo.trimmed().isEmpty())
        return Money();
    return Money::parse(testo);
}

// ---- Alignment ----------------------------------------------------------------------------------

Bersagli bersagliAllineamento(const QDate& inizio) {
    // A start on the 1st offers the 1st of the month before and of the month after; any other day
    // offers the 1st of its own month and of the next, so the 15th of March gives 1 March and 1
    // April.
    if (inizio.day() == 1)
        return {inizio.addMonths(-1), inizio.addMonths(1)};
    const QDate primo(inizio.year(), inizio.month(), 1);
    return {primo, primo.addMonths(1)};
}

QString didascaliaAllineamento(const QDate& bersaglio) {
    return QStringLiteral("Riporta inizio periodo a ") + platform::showDate(bersaglio);
}

Periodo allineaPerGiorni(const Periodo& periodo, const QDate& bersaglio) {
    // Keeps the day count: 1 to 30 January moved to 1 February spans 29 days and ends on 2 March
    // in a non-leap year.
    const qint64 giorni = periodo.inizio.daysTo(periodo.fine);
    return {bersaglio, bersaglio.addDays(giorni)};
}

Periodo allineaPerMesi(const Periodo& periodo, const QDate& bersaglio) {
    // Counts whole calendar months and ignores the days: 15 January to 14 April gives 3, so with 1
    // February as the target the period becomes 1 February to 30 April.
    const int mesi =
        (periodo.fine.year() - periodo.inizio.year()) * 12 + periodo.fine.month() - periodo.inizio.month();
    return {bersaglio, bersaglio.addMonths(mesi).addDays(-1)};
}

// ---- Fee types ----------------------------------------------------------------------------------

namespace {

// Each entry holds the text, kind, months, entries, amount column and whether rounding applies;
// tipoQuota returns the first match, and the trim in stessoTipo also matches the entry written
// with a trailing space.
constexpr std::array<TipoQuota, 8> kTipiVersamento{{
    {"annuale", GenereQuota::Periodo, 12, 360, "QuotaAnnuale", true},
    {"bimestrale", GenereQuota::Periodo, 2, 60, "QuotaBimestrale", true},
    {"ingresso giornaliero", GenereQuota::Giornaliero, 0, 1, "giornaliero", false},
    {"mensile", GenereQuota::Periodo, 1, 30, "QuotaMensile", false},
    {"nove mesi", GenereQuota::Periodo, 9, 270, "Quotanovemesi", true},
    {"quadrimestrale ", GenereQuota::Periodo, 4, 120, "QuotaQuadrimestrale", true},
    {"semestrale", GenereQuota::Periodo, 6, 180, "QuotaSemestrale", true},
    {"trimestrale", GenereQuota::Periodo, 3, 90, "QuotaTrimestrale", true},
}};

// Without an amount column the enrolment's proposed amount stays 0; it is left out of
// tipiQuotaVersamento, so leggiAbbonamento reads no column for it.
constexpr TipoQuota kTipoIscrizione{"iscrizione", GenereQuota::Iscrizione, 0, 0, nullptr, true};

bool stessoTipo(const char* testo, const QString& cercato) {
    return QString::fromUtf8(testo).trimmed().compare(cercato.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

std::span<const TipoQuota> tipiQuotaVersamento() {
    return kTipiVersamento;
}

const TipoQuota* tipoQuota(const QString& testo) {
    for (const TipoQuota& t : kTipiVersamento) {
        if (stessoTipo(t.testo, testo))
            return &t;
    }
    return stessoTipo(kTipoIscrizione.testo, testo) ? &kTipoIscrizione : nullptr;
}

Money arrotondaAUnità(Money importo) {
    // Floor of (cents + 50) / 100, also below zero.
    const qint64 c = importo.cents() + 50;
    // 1250 cents gives 13 units and 1249 gives 12; below zero -1250 gives -12 and -1251 gives -13.
    const qint64 unità = c >= 0 ? c / 100 : -((-c + 99) / 100);
    return Money::fromUnits(unità);
}

PropostaQuota proponiQuota(const TipoQuota& tipo, const QDate& inizio, const QVariantMap& quote,
                           bool arrotondamenti, const QDate& dataVersamento) {
    PropostaQuota p;
    p.ingressi = tipo.ingressi;
    // The amount comes from the type's column when the map holds it, and reads as 0 when absent or
    // unreadable.
    if (tipo.colonna) {
        const auto trovato = quote.constFind(QString::fromUtf8(tipo.colonna));
        if (trovato != quote.constEnd())
            p.importo = Money::fromDatabase(*trovato).value_or(Money());
    }
    // Rounding applies only when the option is on and the type allows it, so monthly and daily
    // fees keep their cents.
    if (arrotondamenti && tipo.arrotonda)
        p.importo = arrotondaAUnità(p.importo);
    switch (tipo.genere) {
    case GenereQuota::Periodo:
        // A period ends the day before the same date the given months later: a monthly fee from 1
        // March ends on 31 March.
        p.fine = inizio.addMonths(tipo.mesi).addDays(-1);
        break;
    case GenereQuota::Giornaliero:
        p.fine = dataVersamento;
        break;
    case GenereQuota::Iscrizione:
        // An enrolment's period ends the day before the proposed start.
        p.fine = inizio.addDays(-1);
        break;
    }
    return p;
}

const QStringList& nomiMesi() {
    static const QStringList mesi{
        QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),
        QStringLiteral("Aprile"),  QStringLiteral("Maggio"),   QStringLiteral("Giugno"),
        QStringLiteral("Luglio"),  QStringLiteral("Agosto"),   QStringLiteral("Settembre"),
        QStringLiteral("Ottobre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")};
    return mesi;
}

QDate inizioPeriodo(const std::optional<QDate>& fineCorrente, const QDate& oggi) {
    // The new period starts the day after the current end, or today when there is no end.
    return fineCorrente ? fineCorrente->addDays(1) : oggi;
}

QString fineIscrizione(int tipoIscrizione, const QDate& fine) {
    const int anno = fine.year();
    switch (tipoIscrizione) {
    case 0: // the club year ends on 31 August
        // An end before 31 August gives that year's 31 August; an end on that day or later gives
        // the next year's. Type 1 works the same with 31 December; type 3 adds a hundred years;
        // every other value, 2 included, adds one year.
        return QStringLiteral("31/8/") + QString::number(fine < QDate(anno, 8, 31) ? anno : anno + 1);
    case 1:
        return QStringLiteral("31/12/") + QString::number(fine < QDate(anno, 12, 31) ? anno : anno + 1);
    case 3:
        return platform::showDate(fine.addYears(100));
    default:
        return platform::showDate(fine.addYears(1));
    }
}

} // namespace payments
