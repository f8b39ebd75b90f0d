#pragma once
// The instalment plan of a member's subscription as plain functions: the plan's check, the
// instalment proposed from the latest payment, each instalment's amount in cents and the period it
// covers.
#include "platform/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace payments {

inline constexpr const char* kPianoRateNonValido =
    "Piano rate dell'abbonamento non valido. Correggere l'abbonamento.";

// The member's subscription row (AbbonamentiClienti) by its key, as stored: the plan and the
// instalment's state are read from it. Throws DatabaseError (RowMissing when the row is gone).
QSqlRecord leggiRigaRate(const QSqlDatabase& db, qint64 riga);

// The plan as the member's subscription (AbbonamentiClienti) holds it.
struct PianoRate {
    int numeroRate = 0;  // Numerorate
    int cadenzaMesi = 0; // cadenzarate: months between instalments
    int durataMesi = 0;  // durataabbonamento: the subscription's length in months
    platform::Money primaRata;
    platform::Money quotaTotale;
    QDate fineAbbonamento; // DataFineAbbonamento; invalid when it holds no date
};
// The plan of a subscription row; unreadable numbers read as 0 (refused by pianoValido).
PianoRate pianoDaAbbonamento(const QSqlRecord& abbonamento);

// True when the dialog can work on the plan: 1 to 10 instalments, an interval and a length of at
// least a month, an end date, and instalments that all start within the length ((n - 1) x interval
// below the length).
bool pianoValido(const PianoRate& piano);

// The amount of instalment k: the first instalment for k = 1, else (total - first) / (n - 1)
// rounded to the cent, halves away from zero (0 with a single instalment).
platform::Money importoRata(const PianoRate& piano, int k);

// The instalment proposed at opening from the `tipo_rata` of the member's latest payment of this
// subscription (nullopt: none): 1 after none or after a payment that is no instalment; else the
// number after "Rata " again when the subscription is in debt (`incompleto`), the next one
// otherwise, back to 1 past the last.
int rataProposta(const std::optional<QString>& ultimoTipoRata, bool incompleto, int numeroRate);

// The `tipo_rata` of the member's latest payment (by date) of this subscription, annulled ones
// left out; nullopt when there is none.
std::optional<QString> ultimoTipoRata(const QSqlDatabase& db, qint64 codiceVisivo, qint64 codiceAbbonamento);

struct PeriodoRata {
    QDate inizio;
    QDate fine;
};
// The period instalment k covers: from the day after the subscription's end, `cadenzaMesi` months
// for every instalment but the last, which covers the months the others leave of the length.
PeriodoRata periodoRata(const PianoRate& piano, int k);

// What the instalment dialog shows for instalment k: the amount due and the period, and the
// normal end and entries the recording stores. In the debt state (the subscription's last payment
// left a residual) the amount is the residual, the period one day from the day after the end, and
// the normal values the subscription's own; otherwise the normal end is the period's end and the
// normal entries 0.
struct StatoRata {
    int rata = 1;
    bool debito = false;
    platform::Money dovuta;
    QDate inizio;
    QDate fine;
    QDate fineNormale;
    int ingressiNormali = 0;
};
StatoRata statoRata(const PianoRate& piano, int k, const QSqlRecord& abbonamento);

// What the instalment leaves on the subscription besides its period: the entries made in the
// period when the first instalment resets or carries them over (nothing: the counter stays), and
// the debt after the payment (registraDebito).
struct EffettiRata {
    std::optional<int> ingressiEffettuati;
    platform::Money residuo;
    bool ripristino = false;
    std::optional<QDate> fineNormale;
};

// In one transaction: the instalment's payment row written, the subscription (by its row key) given
// the new end and normal values, then the entries and the debt of `effetti`, which write the same
// row, then `nellaTransazione` with the payment's key. Any failure rolls everything back and throws.
// The payment's key.
qint64 registraRata(const QSqlDatabase& db, const QVariantMap& riga, qint64 chiaveAbbonamento,
                    const StatoRata& stato, const QDate& fine, const EffettiRata& effetti,
                    const std::function<void(qint64 idPagamento)>& nellaTransazione = nullptr);

} // namespace payments
