#pragma once
// What the club charges and the periods its payments cover, worked out by the run itself and not
// read from the dialogs: the price list and instalment plan it gives every type it creates, the fee
// of each kind (rounded to whole euros when the setting asks, never for a month or a daily entry),
// the period a fee or an instalment covers and the new end it gives the subscription, the
// instalment proposed and its amount, the debt a payment leaves and the membership's new end. The
// run expects these of the payment dialogs and of the rows they write.
#include "platform/Money.h"

#include <QDate>
#include <QString>

namespace simulation {

// The prices and the instalment plan of every type the club creates.
struct Listino {
    platform::Money mensile, bimestrale, trimestrale, quadrimestrale, semestrale, noveMesi, annuale,
        giornaliero;
    int durataMesi = 0, numeroRate = 0, cadenzaMesi = 0;
    platform::Money quotaTotale, primaRata;
};
const Listino& listino();

// The same day `mesi` months on, the month's last day when the target month is shorter.
QDate piùMesi(const QDate& giorno, int mesi);

// A member's subscription and membership as the run expects them.
struct Conto {
    QDate fine;              // the subscription's end
    platform::Money residuo; // owed since the last payment; zero: no debt
    QString tipoDebito;      // the kind of the payment that left the debt
    QDate fineIscrizione;    // the membership's end
};

// What a payment dialog should propose, and what the payment's row records.
struct Proposta {
    // A period moves the subscription's end to `fine`; a daily entry moves the membership's end
    // forward to the day paid; an enrolment moves it to `fine`.
    enum class Genere { Periodo, Giornaliero, Iscrizione };
    Genere genere = Genere::Periodo;
    platform::Money dovuta;
    QDate inizio, fine; // the period of the row
    int rata = 0;       // the instalment (instalment dialog)
    QString tipo;       // the kind recorded
};

// The fee dialog with the kind `tipo` chosen (a period fee or "ingresso giornaliero") on `oggi`. A
// subscription in debt opens in debt mode, where the kind cannot be chosen: the debt is due, over
// the day after the end, of the kind of the payment that left it.
Proposta propostaQuota(const Conto& conto, const QString& tipo, bool arrotondamenti, const QDate& oggi);
// The instalment dialog; `ultimaRata` is the instalment of the member's latest payment kept of the
// subscription, 0 for none.
Proposta propostaRata(const Conto& conto, int ultimaRata);
// The enrolment from the day after the membership's end to a year after that end.
Proposta propostaIscrizione(const Conto& conto, platform::Money importo);
// `versato` paid on the proposal: the subscription's or the membership's new end and the debt left.
void registra(Conto& conto, const Proposta& proposta, platform::Money versato, const QDate& oggi);

} // namespace simulation
