#pragma once
// The receipt preparation that ends every payment, in the three calls of ConsegnaRicevuta around
// the payment dialog's own transaction: the operator's questions before it, the reading, advance
// and writing of the number with the payment's marking inside it (so a failed write leaves neither
// a payment nor a used number, and two desks never take the same number), and the printing with
// the closing message after the commit. nuovaConsegnaRicevuta() gives one to every payment dialog.
#include "ConsegnaRicevuta.h"
#include "Ricevute.h"

#include <QSqlDatabase>
#include <QString>

namespace payments {

class PredisponiRicevuta : public ConsegnaRicevuta {
public:
    // Step 1, after the dialog's own questions and before its transaction: the receipt's questions.
    // `tipo` is the kind the dialog hands over: its fee type, "iscrizione" or "rata".
    void chiedi(const QString& tipo) override;

    // Step 2, inside the payment's transaction once the payment row is written: the last number
    // read, the next one written into Varie and into that row. A stored value that cannot be read
    // keeps the payment without a number (told by stampa()); a failing database throws
    // DatabaseError, which rolls the payment back with it.
    void numera(const QSqlDatabase& db, qint64 idPagamento, const QString& tipo) override;

    // Step 3, after the commit: the receipt printed when due, and the closing message. A printing
    // failure keeps the number and the print flag and is told in the preparation's error manner.
    void stampa() override;

    // The number given in step 2 (empty when none).
    QString numero() const { return m_numerata ? m_numero.numero : QString(); }

private:
    QString m_tipo;
    DecisioneRicevuta m_decisione;
    ProssimoNumero m_numero;
    QString m_ultima;
    qint64 m_idPagamento = -1;
    bool m_numerata = false;
};

} // namespace payments
