// The instalment plan's rules: the check, the proposal, the amounts and the periods.
#include "PaymentsFixture.h"
#include "Rows.h"

#include "payments/Rate.h"
#include "platform/Database.h"

#include <QSqlQuery>

using payments::PianoRate;
using platform::Money;

namespace {

// Builds a plan with n instalments, `cadenza` months between them, `durata` months in total, and a
// total and first amount in whole units. The subscription end is always 28/02/2025.
PianoRate piano(int n, int cadenza, int durata, qint64 totale = 100, qint64 prima = 30) {
    return {n, cadenza, durata, Money::fromUnits(prima), Money::fromUnits(totale), QDate(2025, 2, 28)};
}

} // namespace

TEST(PianoRate, FaultsAreRefused) {
    struct Caso {
        PianoRate piano;
        bool valido;
    };
    // Only the end date is cleared, so the date check alone must make this plan fail.
    PianoRate senzaData = piano(3, 2, 12);
    senzaData.fineAbbonamento = QDate();
    // These cases pin the bounds. Ten instalments over ten months pass, while eleven over twelve
    // months fail. A zero count, cadence or length fails. A cadence whose last instalment would
    // fall at the end of the length also fails.
    const Caso casi[] = {
        {piano(3, 2, 12), true},   {piano(1, 1, 1), true},
        {piano(10, 1, 10), true},  {piano(0, 2, 12), false},
        {piano(11, 1, 12), false}, {piano(3, 0, 12), false},
        {piano(3, 2, 0), false},   {senzaData, false},
        {piano(3, 6, 12), false}, // the third at month 12
    };
    int riga = 0;
    for (const Caso& c : casi) {
        // The trace shows the case number, counting from 1.
        SCOPED_TRACE(++riga);
        EXPECT_EQ(payments::pianoValido(c.piano), c.valido);
    }
}

TEST(PianoRate, AmountsInCents) {
    // The first instalment is `prima`, 30. The other three share 100 − 30 = 70, which is 23.333
    // each, stored as 2333 cents.
    EXPECT_EQ(payments::importoRata(piano(4, 1, 12), 1), Money::fromUnits(30));
    for (int k = 2; k <= 4; ++k)
        EXPECT_EQ(payments::importoRata(piano(4, 1, 12), k), Money::fromCents(2333));
    // With 99 taken by the first instalment, the remaining 1 unit is split over two instalments,
    // giving 0,50 each. In the next case, 1 unit is split over four instalments, giving 0,25.
    EXPECT_EQ(payments::importoRata(piano(3, 1, 12, 100, 99), 2), Money::fromCents(50)); // 0,50 each
    EXPECT_EQ(payments::importoRata(piano(5, 1, 12, 1, 0), 3), Money::fromCents(25));
    PianoRate mezzo = piano(3, 1, 12, 0, 0); // halves away from zero
    mezzo.quotaTotale = Money::fromCents(1);
    // One cent split over two instalments is 0,5 cents, which is rounded away from zero to 1. The
    // same split of −1 cent gives −1.
    EXPECT_EQ(payments::importoRata(mezzo, 2), Money::fromCents(1));
    mezzo.quotaTotale = Money::fromCents(-1);
    EXPECT_EQ(payments::importoRata(mezzo, 3), Money::fromCents(-1));
    // A single instalment is charged the first amount, 80, not the total of 100.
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
    // The proposal is the instalment after the last one paid, and it wraps to 1 after the last
    // instalment. It reads the number case-insensitively. An incomplete payment proposes the same
    // number again. No previous payment, a non-instalment type or a missing number proposes 1.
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
    // Every expected end is counted from 1 March, the day after the 28/02 end. Two months from
    // that day ends on 30/04, and eight months ends on 31/10.
    EXPECT_EQ(payments::periodoRata(p, 1).inizio, QDate(2025, 3, 1));
    EXPECT_EQ(payments::periodoRata(p, 1).fine, QDate(2025, 4, 30));
    EXPECT_EQ(payments::periodoRata(p, 2).fine, QDate(2025, 4, 30));
    EXPECT_EQ(payments::periodoRata(p, 3).fine, QDate(2025, 10, 31));
    // One instalment covers the whole length.
    EXPECT_EQ(payments::periodoRata(piano(1, 1, 12), 1).fine, QDate(2026, 2, 28));
}

class UltimaRataTest : public PaymentsFixture {};

// The lookup is for member 12 and type 7. Rata 3 is annulled, one Rata 4 has type 8 and the other
// belongs to member 13, so the latest live row by Data is Rata 2.
TEST_F(UltimaRataTest, TheLatestPaymentNotAnnulled) {
    EXPECT_EQ(payments::ultimoTipoRata(db(), 12, 7), std::nullopt);
    addReceiptPayment({{"CodiceAbbonamento", 7}, {"tipo_rata", "Rata 1"}, {"Data", "2025-01-10"}});
    addReceiptPayment({{"CodiceAbbonamento", 7}, {"tipo_rata", "Rata 2"}, {"Data", "2025-03-10"}});
    addReceiptPayment({{"CodiceAbbonamento", 7},
                       {"tipo_rata", "Rata 3"},
                       {"Data", "2025-05-10"},
                       {"Ricevutaannullata", 1}});
    addReceiptPayment({{"CodiceAbbonamento", 8}, {"tipo_rata", "Rata 4"}, {"Data", "2025-06-10"}});
    addReceiptPayment(
        {{"Codice", 13}, {"CodiceAbbonamento", 7}, {"tipo_rata", "Rata 4"}, {"Data", "2025-06-10"}});
    EXPECT_EQ(payments::ultimoTipoRata(db(), 12, 7), QStringLiteral("Rata 2"));
}

class StatoRataTest : public PaymentsFixture {
protected:
    // A member's instalment subscription ending 28/02/2025: total 100, first 30, four instalments
    // every month over 12 months; its row key.
    qint64 subscription(const QVariantMap& columns = {}) const {
        // The defaults describe a valid plan for type 7. Caller columns replace or add entries,
        // which is how a test turns the row into a debt state.
        QVariantMap row = {{"CodiceCliente", 3},
                           {"codiceabbonamento", 7},
                           {"NomeAbbonamento", "Nuoto rate"},
                           {"quotarateizzata", 1},
                           {"quotatotale", 100},
                           {"primarata", 30},
                           {"Numerorate", 4},
                           {"cadenzarate", 1},
                           {"durataabbonamento", 12},
                           {"DataFineAbbonamento", "2025-02-28"}};
        for (auto it = columns.begin(); it != columns.end(); ++it)
            row.insert(it.key(), it.value());
        return testsupport::insertRow(db(), QStringLiteral("AbbonamentiClienti"), row);
    }
    // Returns the record of the first row that the rowid query yields.
    QSqlRecord record(qint64 key) const {
        QSqlQuery q =
            platform::exec(db(), QStringLiteral("SELECT * FROM AbbonamentiClienti WHERE rowid = ?"), {key});
        q.next();
        return q.record();
    }
};

TEST_F(StatoRataTest, NormalAndDebtStates) {
    const QSqlRecord normale = record(subscription());
    const PianoRate p = payments::pianoDaAbbonamento(normale);
    ASSERT_TRUE(payments::pianoValido(p));
    // Asking for instalment 4 on a row without a debt gives the ordinary share, 23,33. The state's
    // period starts on 1 March.
    const payments::StatoRata ultima = payments::statoRata(p, 4, normale);
    EXPECT_FALSE(ultima.debito);
    EXPECT_EQ(ultima.dovuta, Money::fromCents(2333));
    EXPECT_EQ(ultima.inizio, QDate(2025, 3, 1));
    EXPECT_EQ(ultima.fine, QDate(2025, 11, 30)); // the last covers the 9 months left
    EXPECT_EQ(ultima.fineNormale, ultima.fine);
    EXPECT_EQ(ultima.ingressiNormali, 0);
    // 23,33 typed for instalment 2, then instalment 1 picked: 6,67 left.
    EXPECT_EQ(payments::statoRata(p, 1, normale).dovuta - Money::fromCents(2333), Money::fromCents(667));

    // With the incomplete flag set, the state ignores the plan's share. It takes the stored
    // residue 6,67 as the amount, starts and ends on 1 March, and carries the normal end and entry
    // count from the row.
    const QSqlRecord debito = record(subscription({{"PagamentoIncompleto", 1},
                                                   {"ImportoResiduo", 6.67},
                                                   {"finenormaleabbonamento", "2025-03-31"},
                                                   {"numeroNormaleIngressi", 8}}));
    const payments::StatoRata d = payments::statoRata(p, 2, debito);
    EXPECT_TRUE(d.debito);
    EXPECT_EQ(d.rata, 2);
    EXPECT_EQ(d.dovuta, Money::fromCents(667));
    EXPECT_EQ(d.inizio, QDate(2025, 3, 1));
    EXPECT_EQ(d.fine, QDate(2025, 3, 1));
    EXPECT_EQ(d.fineNormale, QDate(2025, 3, 31));
    EXPECT_EQ(d.ingressiNormali, 8);
}

TEST_F(StatoRataTest, TheRecordingIsOneUnit) {
    const qint64 key = subscription();
    const QSqlRecord a = record(key);
    const payments::StatoRata s = payments::statoRata(payments::pianoDaAbbonamento(a), 1, a);
    const QVariantMap riga = {{"Codice", 12}, {"tipo_rata", "Rata 1"}, {"CodiceAbbonamento", 7}};
    // The callback throws after the writes. No payment row and an unchanged subscription end show
    // that the whole recording is rolled back.
    EXPECT_THROW(payments::registraRata(db(), riga, key, s, s.fine, {},
                                        [](qint64) {
                                            throw platform::DatabaseError(platform::dberr::StatementFailed,
                                                                          QStringLiteral("guasto"));
                                        }),
                 platform::DatabaseError);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Pagamenti_1")).toInt(), 0);
    EXPECT_EQ(record(key).value(QStringLiteral("DataFineAbbonamento")).toString(),
              QStringLiteral("2025-02-28"));

    qint64 marked = -1;
    // Recording instalment 1 for real moves the end to 31/03, one month from 1 March. The normal
    // end is set to the same date and the normal entries to 0.
    const qint64 id = payments::registraRata(db(), riga, key, s, s.fine, {}, [&](qint64 k) { marked = k; });
    EXPECT_EQ(marked, id);
    const QSqlRecord dopo = record(key);
    EXPECT_EQ(dopo.value(QStringLiteral("DataFineAbbonamento")).toString(), QStringLiteral("2025-03-31"));
    EXPECT_EQ(dopo.value(QStringLiteral("finenormaleabbonamento")).toString(), QStringLiteral("2025-03-31"));
    EXPECT_EQ(dopo.value(QStringLiteral("numeroNormaleIngressi")).toInt(), 0);
}

// The entries carried over and the debt are written in the instalment's unit: a failure takes them
// back with the payment; without carried-over entries the counter stays.
TEST_F(StatoRataTest, TheEntriesAndTheDebtGoWithTheInstalment) {
    const qint64 key = subscription({{"IngressiEffettuatiPeriodo", 5}, {"PagamentoIncompleto", 0}});
    const QSqlRecord a = record(key);
    const payments::StatoRata s = payments::statoRata(payments::pianoDaAbbonamento(a), 1, a);
    const QVariantMap riga = {{"Codice", 12}, {"tipo_rata", "Rata 1"}, {"CodiceAbbonamento", 7}};
    const payments::EffettiRata riporto{-3, Money::fromCents(667), false, std::nullopt};
    EXPECT_THROW(payments::registraRata(db(), riga, key, s, s.fine, riporto,
                                        [](qint64) {
                                            throw platform::DatabaseError(platform::dberr::StatementFailed,
                                                                          QStringLiteral("guasto"));
                                        }),
                 platform::DatabaseError);
    EXPECT_EQ(record(key).value(QStringLiteral("IngressiEffettuatiPeriodo")).toInt(), 5);
    EXPECT_EQ(record(key).value(QStringLiteral("PagamentoIncompleto")).toInt(), 0);

    payments::registraRata(db(), riga, key, s, s.fine, riporto);
    EXPECT_EQ(record(key).value(QStringLiteral("IngressiEffettuatiPeriodo")).toInt(), -3);
    EXPECT_EQ(record(key).value(QStringLiteral("PagamentoIncompleto")).toInt(), 1);
    EXPECT_EQ(record(key).value(QStringLiteral("ImportoResiduo")).toDouble(), 6.67);

    // Default effects leave the entry counter at −3 but clear the incomplete flag. Two payment
    // rows exist because the failed attempt left none.
    payments::registraRata(db(), riga, key, s, s.fine, payments::EffettiRata{});
    EXPECT_EQ(record(key).value(QStringLiteral("IngressiEffettuatiPeriodo")).toInt(), -3);
    EXPECT_EQ(record(key).value(QStringLiteral("PagamentoIncompleto")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Pagamenti_1")).toInt(), 2);
}
