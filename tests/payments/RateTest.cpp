// The instalment plan's rules: the check, the proposal, the amounts and the periods.
#include "PaymentsFixture.h"

#include "payments/Rate.h"

using payments::PianoRate;
using platform::Money;

namespace {

PianoRate piano(int n, int cadenza, int durata, qint64 totale = 100, qint64 prima = 30) {
    return {n, cadenza, durata, Money::fromUnits(prima), Money::fromUnits(totale), QDate(2025, 2, 28)};
}

} // namespace

TEST(PianoRate, FaultsAreRefused) {
    struct Caso {
        PianoRate piano;
        bool valido;
    };
    PianoRate senzaData = piano(3, 2, 12);
    senzaData.fineAbbonamento = QDate();
    const Caso casi[] = {
        {piano(3, 2, 12), true},   {piano(1, 1, 1), true},
        {piano(10, 1, 10), true},  {piano(0, 2, 12), false},
        {piano(11, 1, 12), false}, {piano(3, 0, 12), false},
        {piano(3, 2, 0), false},   {senzaData, false},
        {piano(3, 6, 12), false}, // the third at month 12
    };
    int riga = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(++riga);
        EXPECT_EQ(payments::pianoValido(c.piano), c.valido);
    }
}

TEST(PianoRate, AmountsInCents) {
    EXPECT_EQ(payments::importoRata(piano(4, 1, 12), 1), Money::fromUnits(30));
    for (int k = 2; k <= 4; ++k)
        EXPECT_EQ(payments::importoRata(piano(4, 1, 12), k), Money::fromCents(2333));
    EXPECT_EQ(payments::importoRata(piano(3, 1, 12, 100, 99), 2), Money::fromCents(50)); // 0,50 each
    EXPECT_EQ(payments::importoRata(piano(5, 1, 12, 1, 0), 3), Money::fromCents(25));
    PianoRate mezzo = piano(3, 1, 12, 0, 0); // halves away from zero
    mezzo.quotaTotale = Money::fromCents(1);
    EXPECT_EQ(payments::importoRata(mezzo, 2), Money::fromCents(1));
    mezzo.quotaTotale = Money::fromCents(-1);
    EXPECT_EQ(payments::importoRata(mezzo, 3), Money::fromCents(-1));
    EXPECT_EQ(payments::importoRata(piano(1, 1, 12, 100, 80), 1), Money::fromUnits(80));
}

TEST(PianoRate, TheProposal) {
    const auto rata = [](const char* tipo) { return std::optional<QString>(QLatin1String(tipo)); };
    struct Caso {
        std::optional<QString> ultimo;
        bool incompleto;
        int n;
        int proposta;
    };
    const Caso casi[] = {
        {std::nullopt, false, 4, 1},     {rata("Rata 2"), false, 4, 3}, {rata("Rata 4"), false, 4, 1},
        {rata("Rata 10"), false, 10, 1}, {rata("RATA 2"), true, 4, 2},  {rata("mensile"), false, 4, 1},
        {rata("Rata"), false, 4, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.ultimo.value_or(QStringLiteral("none")).toStdString());
        EXPECT_EQ(payments::rataProposta(c.ultimo, c.incompleto, c.n), c.proposta);
    }
}

TEST(PianoRate, ThePeriods) {
    // 12 months, three instalments every 2 months: 2, 2 and 8 months from the day after the end.
    const PianoRate p = piano(3, 2, 12);
    EXPECT_EQ(payments::periodoRata(p, 1).inizio, QDate(2025, 3, 1));
    EXPECT_EQ(payments::periodoRata(p, 1).fine, QDate(2025, 4, 30));
    EXPECT_EQ(payments::periodoRata(p, 2).fine, QDate(2025, 4, 30));
    EXPECT_EQ(payments::periodoRata(p, 3).fine, QDate(2025, 10, 31));
    // One instalment covers the whole length.
    EXPECT_EQ(payments::periodoRata(piano(1, 1, 12), 1).fine, QDate(2026, 2, 28));
}

class UltimaRataTest : public PaymentsFixture {};

TEST_F(UltimaRataTest, TheLatestPaymentNotAnnulled) {
    EXPECT_EQ(payments::ultimoTipoRata(db(), 12, 7), std::nullopt);
    addPayment({{"CodiceAbbonamento", 7}, {"tipo_rata", "Rata 1"}, {"Data", "2025-01-10"}});
    addPayment({{"CodiceAbbonamento", 7}, {"tipo_rata", "Rata 2"}, {"Data", "2025-03-10"}});
    addPayment({{"CodiceAbbonamento", 7},
                {"tipo_rata", "Rata 3"},
                {"Data", "2025-05-10"},
                {"Ricevutaannullata", 1}});
    addPayment({{"CodiceAbbonamento", 8}, {"tipo_rata", "Rata 4"}, {"Data", "2025-06-10"}});
    addPayment({{"Codice", 13}, {"CodiceAbbonamento", 7}, {"tipo_rata", "Rata 4"}, {"Data", "2025-06-10"}});
    EXPECT_EQ(payments::ultimoTipoRata(db(), 12, 7), QStringLiteral("Rata 2"));
}
