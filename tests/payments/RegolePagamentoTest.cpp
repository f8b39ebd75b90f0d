// The payment rules without a window: patterns, alignment, periods and amounts, enrolment ends, the
// checks of the boxes, the look-ups in Pagamenti_1 and the one transaction of a payment.
#include "payments/RegolePagamento.h"
#include "PaymentsFixture.h"
#include "payments/RegistrazioneVersamento.h"
#include "platform/Database.h"
#include "platform/Dates.h"

#include <gtest/gtest.h>

using namespace payments;
using platform::Money;

namespace {

// Test inputs are written day first and are expected to parse, because `.value()` is taken without
// a check.
QDate d(const char* testo) {
    return platform::readDayFirstDate(QString::fromLatin1(testo)).value();
}
Money m(const char* testo) {
    return Money::parse(QString::fromLatin1(testo)).value();
}
// Shows a date as the text that the cases compare against, such as "01/03/2010".
QString s(const QDate& data) {
    return platform::showDate(data);
}

TEST(Patterns, WriteAmountsWithItalianSeparators) {
    struct Caso {
        const char* importo;
        const char* versato; // "0,0.00"
        const char* residuo; // "0.##"
        const char* quota;   // "#,#.00"
        const char* debito;  // "0.00"
    };
    // The cases show each pattern's behaviour. `versato` pads the integer part to two digits and
    // groups thousands, so 0 gives "00,00". `residuo` drops trailing zeros and does not group.
    // `quota` leaves the integer part empty for amounts under 1, so 0,5 gives ",50". `debito`
    // always shows two decimals without grouping.
    const Caso casi[] = {
        {"5", "05,00", "5", "5,00", "5,00"},
        {"0", "00,00", "0", ",00", "0,00"},
        {"0,5", "00,50", "0,5", ",50", "0,50"},
        {"20", "20,00", "20", "20,00", "20,00"},
        {"20,5", "20,50", "20,5", "20,50", "20,50"},
        {"0,05", "00,05", "0,05", ",05", "0,05"},
        {"1.234,56", "1.234,56", "1234,56", "1.234,56", "1234,56"},
        {"-10", "-10,00", "-10", "-10,00", "-10,00"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.importo);
        EXPECT_EQ(formatoVersato(m(c.importo)), QLatin1String(c.versato));
        EXPECT_EQ(formatoResiduo(m(c.importo)), QLatin1String(c.residuo));
        EXPECT_EQ(formatoQuota(m(c.importo)), QLatin1String(c.quota));
        EXPECT_EQ(formatoDebito(m(c.importo)), QLatin1String(c.debito));
    }
    // What the patterns write reads back as the same amount; an empty box reads 0.
    EXPECT_EQ(leggiCasellaImporto(QStringLiteral("05,00")), m("5"));
    EXPECT_EQ(leggiCasellaImporto(QStringLiteral(",50")), m("0,5"));
    EXPECT_EQ(leggiCasellaImporto(QString()), Money());
    // Text that is not an amount gives an empty result.
    EXPECT_FALSE(leggiCasellaImporto(QStringLiteral("venti")));
}

TEST(Alignment, MovesTheStartToTheFirstOfAMonth) {
    // Captions from a start in mid-month.
    const Bersagli b = bersagliAllineamento(d("15/03/2010"));
    EXPECT_EQ(didascaliaAllineamento(b.indietro), QStringLiteral("Riporta inizio periodo a 01/03/2010"));
    EXPECT_EQ(didascaliaAllineamento(b.avanti), QStringLiteral("Riporta inizio periodo a 01/04/2010"));

    struct Caso {
        const char *inizio, *fine;
        bool avanti, perMesi;
        const char *nuovoInizio, *nuovaFine;
    };
    // Aligning by days keeps the length in days. 15/03–14/04 is 31 days, so moved to 01/03 it ends
    // on 31/03. From a start already on the first, the backward target is the month before: 01/02
    // plus 31 days ends on 03/03 in 2010. Aligning by months keeps whole months, so forward it
    // ends on 30/04.
    const Caso casi[] = {
        {"15/03/2010", "14/04/2010", false, false, "01/03/2010", "31/03/2010"},
        {"15/03/2010", "14/04/2010", true, false, "01/04/2010", "01/05/2010"},
        {"01/03/2010", "31/03/2010", false, false, "01/02/2010", "03/03/2010"},
        {"01/02/2010", "03/03/2010", false, false, "01/01/2010", "31/01/2010"},
        {"01/03/2010", "31/03/2010", true, false, "01/04/2010", "01/05/2010"},
        // Instalments keep whole months.
        {"15/03/2010", "14/04/2010", false, true, "01/03/2010", "31/03/2010"},
        {"15/03/2010", "14/04/2010", true, true, "01/04/2010", "30/04/2010"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.inizio) + (c.avanti ? " forward" : " back") +
                     (c.perMesi ? " months" : ""));
        const Periodo p{d(c.inizio), d(c.fine)};
        const Bersagli t = bersagliAllineamento(p.inizio);
        const QDate bersaglio = c.avanti ? t.avanti : t.indietro;
        const Periodo n = c.perMesi ? allineaPerMesi(p, bersaglio) : allineaPerGiorni(p, bersaglio);
        EXPECT_EQ(s(n.inizio), QLatin1String(c.nuovoInizio));
        EXPECT_EQ(s(n.fine), QLatin1String(c.nuovaFine));
    }
}

TEST(FeeTypes, AreFoundTrimmedInAnyCase) {
    // The first fee type in the list is "annuale".
    EXPECT_EQ(QString::fromUtf8(tipiQuotaVersamento().front().testo), QStringLiteral("annuale"));
    // The lookup ignores case and surrounding spaces. The stored text itself keeps its trailing
    // space.
    for (const char* testo : {"quadrimestrale ", "quadrimestrale", " QUADRIMESTRALE"}) {
        const TipoQuota* t = tipoQuota(QLatin1String(testo));
        ASSERT_NE(t, nullptr) << testo;
        EXPECT_EQ(t->mesi, 4);
        EXPECT_EQ(QLatin1String(t->testo), QStringLiteral("quadrimestrale "));
    }
    ASSERT_NE(tipoQuota(QStringLiteral("iscrizione")), nullptr);
    EXPECT_EQ(tipoQuota(QStringLiteral("iscrizione"))->genere, GenereQuota::Iscrizione);
    // An instalment caption is not a fee type, so the lookup returns null.
    EXPECT_EQ(tipoQuota(QStringLiteral("Rata 2")), nullptr);
}

TEST(FeeTypes, ProposePeriodAmountAndEntries) {
    // Fees are read from this map by type. "bimestrale" has no entry, so its amount is 0.
    const QVariantMap quote{{"QuotaMensile", 39.7},  {"QuotaTrimestrale", 89.7}, {"QuotaAnnuale", 400.0},
                            {"Quotanovemesi", 12.5}, {"QuotaSemestrale", 12.49}, {"giornaliero", 8.5}};
    struct Caso {
        const char* tipo;
        const char* fineAbbonamento;
        bool arrotonda;
        const char *inizio, *fine, *importo;
        int ingressi;
    };
    // Rounding to units turns 89,70 into 90 and 12,50 into 13, and 12,49 falls to 12. Entries
    // count 30 per month: 90 for three months and 360 for the year.
    const Caso casi[] = {
        {"mensile", "28/02/2010", true, "01/03/2010", "31/03/2010", "39,70", 30},
        {"mensile", "30/01/2010", false, "31/01/2010", "27/02/2010", "39,70", 30},
        {"annuale", "28/02/2012", false, "29/02/2012", "27/02/2013", "400,00", 360},
        {"nove mesi", "31/03/2010", false, "01/04/2010", "31/12/2010", "12,50", 270},
        {"trimestrale", "28/02/2010", true, "01/03/2010", "31/05/2010", "90,00", 90},
        {"nove mesi", "31/03/2010", true, "01/04/2010", "31/12/2010", "13,00", 270},
        {"semestrale", "31/03/2010", true, "01/04/2010", "30/09/2010", "12,00", 180},
        {"bimestrale", "31/03/2010", true, "01/04/2010", "31/05/2010", "0,00", 60}, // no fee: 0
        // The daily entry is never rounded and is valid on the payment date.
        {"ingresso giornaliero", "31/12/2009", true, "01/01/2010", "10/03/2010", "8,50", 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.fineAbbonamento);
        // The period starts on the day after the subscription's end, so 28/02/2010 gives
        // 01/03/2010.
        const QDate inizio = inizioPeriodo(d(c.fineAbbonamento), d("10/03/2010"));
        const PropostaQuota p =
            proponiQuota(*tipoQuota(QLatin1String(c.tipo)), inizio, quote, c.arrotonda, d("10/03/2010"));
        EXPECT_EQ(s(inizio), QLatin1String(c.inizio));
        EXPECT_EQ(s(p.fine), QLatin1String(c.fine));
        EXPECT_EQ(p.importo, m(c.importo));
        EXPECT_EQ(p.ingressi, c.ingressi);
    }
    // Without an end to continue, the period starts on the payment date.
    EXPECT_EQ(inizioPeriodo(std::nullopt, d("10/03/2010")), d("10/03/2010"));
    // Halves go upward, so −12,50 becomes −12, while 12,50 in the cases becomes 13.
    EXPECT_EQ(arrotondaAUnità(m("12,49")), m("12"));
    EXPECT_EQ(arrotondaAUnità(m("-12,50")), m("-12"));
}

TEST(Enrolment, NewEndBySetting) {
    struct Caso {
        int tipo;
        const char* fine;
        const char* nuova;
    };
    // Setting 0 ends on 31 August and setting 1 ends on 31 December. An end already on that date,
    // or past it, moves to the next year. Setting 2 adds one year, so 29/02/2012 gives 28/02/2013.
    // Setting 3 gives a date one hundred years on. The result is text with the month not padded.
    const Caso casi[] = {
        {0, "31/07/2010", "31/8/2010"},  {0, "31/08/2010", "31/8/2011"},  {0, "15/09/2010", "31/8/2011"},
        {1, "15/06/2010", "31/12/2010"}, {1, "31/12/2010", "31/12/2011"}, {2, "29/02/2012", "28/02/2013"},
        {2, "15/06/2010", "15/06/2011"}, {3, "29/02/2012", "29/02/2112"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::to_string(c.tipo) + " " + c.fine);
        EXPECT_EQ(fineIscrizione(c.tipo, d(c.fine)), QLatin1String(c.nuova));
    }
}

TEST(SaveChecks, RefuseInOrder) {
    struct Caso {
        CaselleVersamento caselle;
        const char* errore;
    };
    // The boxes are given in the order: date, start, end, amount due, amount paid, residue.
    const auto c = [](const char* data, const char* inizio, const char* fine, const char* dovuto,
                      const char* versato, const char* residuo) {
        return CaselleVersamento{QLatin1String(data),   QLatin1String(inizio),  QLatin1String(fine),
                                 QLatin1String(dovuto), QLatin1String(versato), QLatin1String(residuo)};
    };
    // The checks run in a fixed order, and only the first failure is reported. An all-empty form
    // reports just the date. An empty amount paid is reported before the unreadable residue.
    // Paying 60 against 50 is refused last. The final case passes with an empty message.
    const Caso casi[] = {
        {c("", "", "", "", "", ""), "Data versamento non valida."},
        {c("31/02/2010", "01/03/2010", "31/03/2010", "50", "50", "0"), "Data versamento non valida."},
        {c("10/03/2010", "1/13/2010", "", "50", "50", "0"), "Data inizio periodo non valida."},
        {c("10/03/2010", "01/03/2010", "", "50", "", ""), "Data fine periodo non valida."},
        {c("10/03/2010", "01/03/2010", "31/03/2010", "50", "", "x"), "Specificare importo."},
        {c("10/03/2010", "01/03/2010", "31/03/2010", "50", "50", "venti"), "Quota residua non valida."},
        {c("10/03/2010", "01/03/2010", "31/03/2010", "50", "60", "-10"),
         "Versamento maggiore dell'importo della quota"},
        {c("10/03/2010", "01/03/2010", "31/03/2010", "50,00", "30,00", "20"), ""},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.errore);
        EXPECT_EQ(leggiCaselle(k.caselle).errore, QLatin1String(k.errore));
    }
    // For the valid case the parsed values come back as amounts and dates.
    const ValoriVersamento v = leggiCaselle(casi[7].caselle).valori;
    EXPECT_EQ(v.versato, m("30"));
    EXPECT_EQ(v.residuo, m("20"));
    EXPECT_EQ(v.fine, d("31/03/2010"));
}

TEST(EntryCounter, CarryOverOnlyForALimitOverThePeriod) {
    AbbonamentoPagato a;
    a.ingressiLimitati = true;
    a.ingressiConsentiti = 20;
    a.ingressiEffettuati = 14;
    a.maiEntrato = false;
    // A limit over the whole duration is matched case-insensitively after trimming. A blank period
    // also counts as one.
    for (const char* periodo : {"Durata Abbonamento", "durata abbonamento ", " "})
        EXPECT_TRUE(limiteSuDurata([&] {
            AbbonamentoPagato x = a;
            x.periodoLimitazione = QLatin1String(periodo);
            return x;
        }()))
            << periodo;
    for (const char* periodo : {"Mese", "SETTIMANA", "Giorno", " turno"}) {
        a.periodoLimitazione = QLatin1String(periodo);
        EXPECT_FALSE(limiteSuDurata(a)) << periodo;
    }
    // 20 allowed minus 14 used leaves 6. With `maiEntrato` set and the second argument true, the
    // result is 0.
    EXPECT_EQ(ingressiNonUtilizzati(a, false), 6);
    a.maiEntrato = true;
    EXPECT_EQ(ingressiNonUtilizzati(a, true), 0);
    EXPECT_EQ(domandaRiporto(6), QStringLiteral("6 non utilizzati. Riportarli al nuovo periodo ?"));
}

// ---- On the database ----------------------------------------------------------------------------

class PaymentRulesTest : public PaymentsFixture {};

TEST_F(PaymentRulesTest, DuplicateSearchCountsAnnulledRowsOfTheYear) {
    addPayment(
        {{"Data", "2010-01-15"}, {"rata", "Marzo"}, {"tipo_rata", "mensile"}, {"Ricevutaannullata", 1}});
    addPayment({{"Data", "2009-03-01"}, {"rata", "Aprile"}, {"tipo_rata", "mensile"}});
    addPayment({{"Data", "2010-03-01"}, {"rata", "Maggio"}, {"tipo_rata", "ingresso giornaliero"}});
    addPayment(
        {{"Data", "2010-03-01"}, {"rata", "Giugno"}, {"tipo_rata", "mensile"}, {"CodiceAbbonamento", 8}});
    struct Caso {
        const char* mese;
        int anno;
        bool trovato;
    };
    // The search covers member 12 and type 7, and it matches the month case-insensitively and the
    // year from Data. The annulled March row still counts. A daily entry and a row of type 8 do
    // not.
    const Caso casi[] = {{"Marzo", 2010, true},  {"marzo", 2010, true},   {"Marzo", 2009, false},
                         {"Aprile", 2009, true}, {"Aprile", 2010, false}, {"Maggio", 2010, false},
                         {"Giugno", 2010, false}};
    for (const Caso& c : casi)
        EXPECT_EQ(versamentoGiaPresente(db(), 12, 7, QLatin1String(c.mese), c.anno), c.trovato)
            << c.mese << " " << c.anno;
    // The message is compared exactly, including the two spaces after the year.
    EXPECT_EQ(
        domandaDuplicato(QStringLiteral("Marzo"), 2010),
        QStringLiteral("Versamento quota Marzo 2010  gia' presente in archivio. Confermi nuovo pagamento ?"));
}

TEST_F(PaymentRulesTest, DebtTakesTheLatestPaymentOfThisSubscription) {
    EXPECT_FALSE(ultimoVersamento(db(), 12, 7));
    addPayment({{"Data", "2010-02-01"}, {"rata", "Gennaio"}, {"tipo_rata", "bimestrale"}});
    addPayment({{"Data", "2010-02-01"}, {"rata", "Febbraio"}, {"tipo_rata", "mensile"}});
    addPayment(
        {{"Data", "2010-03-05"}, {"rata", "Marzo"}, {"tipo_rata", "trimestrale"}, {"CodiceAbbonamento", 8}});
    addPayment(
        {{"Data", "2010-03-06"}, {"rata", "Aprile"}, {"tipo_rata", "annuale"}, {"Ricevutaannullata", 1}});
    addPayment({{"Codice", 13}, {"Data", "2010-03-07"}, {"rata", "Maggio"}, {"tipo_rata", "semestrale"}});
    // Annulled rows, rows of type 8 and rows of member 13 are skipped. Of the two rows on
    // 2010-02-01, the test expects the one added second.
    const auto u = ultimoVersamento(db(), 12, 7);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->tipo, QStringLiteral("mensile"));
    EXPECT_EQ(u->mese, QStringLiteral("Febbraio"));
}

// A receipt preparation whose numbering fails.
class RicevutaGuasta : public ConsegnaRicevuta {
public:
    void chiedi(const QString&) override {}
    // Every attempt to number a receipt throws, so the payment that precedes it must be undone.
    void numera(const QSqlDatabase&, qint64, const QString&) override {
        throw platform::DatabaseError(platform::dberr::StatementFailed, QStringLiteral("numerazione"));
    }
    void stampa() override {}
};

TEST_F(PaymentRulesTest, AFailedReceiptLeavesEveryTableAsItWas) {
    const qint64 socio = addMember();
    // The outstanding debt of 20 gives the payment something to change in the subscription as
    // well.
    const qint64 riga = addSubscription(socio, {{"PagamentoIncompleto", 1}, {"ImportoResiduo", 20.0}});
    Versamento v;
    v.tipo = QStringLiteral("mensile");
    v.mese = QStringLiteral("Marzo");
    // The values are given in the order: date, start, end, due, paid, residue.
    v.valori = {d("10/03/2010"), d("01/03/2010"), d("31/03/2010"), m("50"), m("30"), m("20")};
    v.mezzo = kContanti;
    const QString prima = snapshot();
    RicevutaGuasta guasta;
    // The numbering throws after `registraVersamento` has written through the same connection. The
    // unchanged snapshot shows that the payment, subscription and member writes were all undone
    // together.
    EXPECT_THROW(registraConRicevuta(
                     db(), v.tipo,
                     [&](const QSqlDatabase& c) {
                         return registraVersamento(c, v, leggiSocio(c, socio), leggiAbbonamento(c, riga), {});
                     },
                     guasta),
                 platform::DatabaseError);
    EXPECT_EQ(snapshot(), prima);
}

TEST_F(PaymentRulesTest, ADailyEntryKeepsAMembershipEndAnotherDeskMovedMeanwhile) {
    const qint64 socio = addMember(QStringLiteral("2010-03-01"));
    const qint64 riga = addSubscription(socio);
    // The member is read before the other desk's change, and this stale copy is what the payment
    // is recorded with.
    const SocioPagante letto = leggiSocio(db(), socio); // as "Salva" read it
    // Another desk records an enrolment fee before this payment is written.
    exec(QStringLiteral("UPDATE Anagrafica SET DataFineIscrizione = '2010-12-31' WHERE Codice = ?"), {socio});
    Versamento v;
    v.tipo = QStringLiteral("ingresso giornaliero");
    v.valori = {d("10/03/2010"), d("10/03/2010"), d("10/03/2010"), m("8"), m("8"), m("0")};
    v.mezzo = kContanti;
    registraVersamento(db(), v, letto, leggiAbbonamento(db(), riga), {});
    // The enrolment end written meanwhile survives the daily entry, and DataFine takes the payment
    // date.
    EXPECT_EQ(member(socio, "DataFineIscrizione").toString(), QStringLiteral("2010-12-31"));
    EXPECT_EQ(member(socio, "DataFine").toString(), QStringLiteral("2010-03-10"));
}

} // namespace
