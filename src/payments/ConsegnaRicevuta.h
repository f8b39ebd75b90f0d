#pragma once
// The receipt's part in recording a payment, in three calls around the payment's one transaction:
//   chiedi()  before the transaction, after every question of the payment: the receipt's own
//             questions (print now, prepare for later);
//   numera()  inside the transaction, once the payment row and the member's or subscription's
//             changes are written: the receipt number and the print flags of that row. Throwing
//             abandons the whole payment, number included;
//   stampa()  after the commit: printing and the closing message; it reports its own failures.
// The payment dialogs take one from nuovaConsegnaRicevuta(); tests give a dialog their own.
#include <QSqlDatabase>
#include <QString>
#include <memory>

namespace payments {

class ConsegnaRicevuta {
public:
    virtual ~ConsegnaRicevuta() = default;
    // `tipo` is the kind of payment as the dialog names it (the fee type's text, "iscrizione",
    // "rata").
    virtual void chiedi(const QString& tipo) = 0;
    virtual void numera(const QSqlDatabase& db, qint64 rigaPagamento, const QString& tipo) = 0;
    virtual void stampa() = 0;
};

// The receipt preparation the dialogs use (PredisponiRicevuta).
std::unique_ptr<ConsegnaRicevuta> nuovaConsegnaRicevuta();

} // namespace payments
