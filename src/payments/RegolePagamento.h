#pragma once
// What the payment dialogs compute without a window: the number patterns of their boxes, the
// alignment of the paid period to the start of a month, the fee types with their periods, amounts
// and entries, and the enrolment's new end.
#include "platform/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <span>

namespace payments {

// ---- Number patterns ----------------------------------------------------------------------------
// Italian separators: "." groups the thousands, "," before the decimals.

// "0,0.00": grouped, two decimals, at least two integer digits (5 -> "05,00").
QString formatoVersato(platform::Money importo);
// "0.##": at least one integer digit, at most two decimals, no grouping (20 -> "20", 20,5 -> "20,5").
QString formatoResiduo(platform::Money importo);
// "#,#.00": grouped, two decimals, no integer digit below 1 (0,50 -> ",50").
QString formatoQuota(platform::Money importo);
// "0.00": two decimals, no grouping (1234,5 -> "1234,50").
QString formatoDebito(platform::Money importo);

// An amount box's number: an empty box reads 0; nothing for a text that is no amount.
std::optional<platform::Money> leggiCasellaImporto(const QString& testo);

// ---- Alignment of the period --------------------------------------------------------------------

// The two starts the alignment buttons offer for a period starting on `inizio`: on the first of a
// month, one month back and one forward; otherwise the first of its month and the first of the next.
struct Bersagli {
    QDate indietro;
    QDate avanti;
};
Bersagli bersagliAllineamento(const QDate& inizio);
// "Riporta inizio periodo a dd/mm/yyyy".
QString didascaliaAllineamento(const QDate& bersaglio);

struct Periodo {
    QDate inizio;
    QDate fine;
};
// The period moved to start on `bersaglio`, keeping its length in days (fees and enrolments).
Periodo allineaPerGiorni(const Periodo& periodo, const QDate& bersaglio);
// The period moved to start on `bersaglio`, keeping the months between start and end counted by
// year and month only; it ends the day before the same day that many months on (instalments).
Periodo allineaPerMesi(const Periodo& periodo, const QDate& bersaglio);

// ---- Fee types ----------------------------------------------------------------------------------

enum class GenereQuota { Periodo, Giornaliero, Iscrizione };

struct TipoQuota {
    const char* testo; // as listed and recorded ("quadrimestrale " keeps its blank)
    GenereQuota genere;
    int mesi;            // months in the period (period types)
    int ingressi;        // entries the payment gives
    const char* colonna; // the subscription's amount column; nullptr: the amount is 0
    bool arrotonda;      // rounded to whole units when the setting asks
};

inline const QString kIngressoGiornaliero = QStringLiteral("ingresso giornaliero");
inline const QString kIscrizione = QStringLiteral("iscrizione");

// The fee dialog's list, sorted as it shows it ("annuale" first).
std::span<const TipoQuota> tipiQuotaVersamento();
// The type of a text, trimmed and without regard to case ("iscrizione" included); nullptr for none.
const TipoQuota* tipoQuota(const QString& testo);

// What a type's choice proposes.
struct PropostaQuota {
    QDate fine;              // the period's end (the day before start + months)
    platform::Money importo; // the amount due, rounded when the type and the setting say so
    int ingressi = 0;        // IngressiNormali
};
// `quote` holds the subscription's amount columns; a missing one counts as 0. A daily entry ends on
// the payment date, the day it is valid.
PropostaQuota proponiQuota(const TipoQuota& tipo, const QDate& inizio, const QVariantMap& quote,
                           bool arrotondamenti, const QDate& dataVersamento);
// The whole part of the amount plus a half.
platform::Money arrotondaAUnità(platform::Money importo);

// "Gennaio" to "Dicembre": the months a payment refers to.
const QStringList& nomiMesi();

// The start a type's period takes: the day after the end it continues (the subscription's for a
// period, the membership's for a daily entry or an enrolment); from `oggi` when there is none.
QDate inizioPeriodo(const std::optional<QDate>& fineCorrente, const QDate& oggi);

// The new membership end an enrolment proposes, as the box shows it, by the setting TipoIscrizione
// (0 end of the club year on 31 August, 1 end of the calendar year, 2 one year on, 3 a hundred
// years on) from the current end `fine`.
QString fineIscrizione(int tipoIscrizione, const QDate& fine);

} // namespace payments
