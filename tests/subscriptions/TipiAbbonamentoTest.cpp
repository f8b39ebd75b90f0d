// The catalogue's rules without the window: amount boxes, instalments, masks, activity lists, and
// the writes with their transactions.
#include "subscriptions/TipiAbbonamento.h"
#include "CatalogueFixture.h"
#include "platform/Database.h"

#include <functional>
#include <gtest/gtest.h>

using platform::Money;
using namespace subscriptions;

namespace {

// Builds an amount from whole cents, so every case below is written in cents: 123450 is 1.234,50.
Money euro(qint64 cents) {
    return Money::fromCents(cents);
}

} // namespace

// `leggiCasellaImporto` reads the amount at the text's start and stops at the first character it
// cannot take, while `convertiCasellaQuota` gives an amount only when the whole text reads; a dot
// groups thousands, a comma starts the cents, and an empty box is zero for both.
TEST(AmountBoxes, TheTwoReadings) {
    struct Case {
        const char* text;
        qint64 leading;            // leggiCasellaImporto
        std::optional<qint64> fee; // convertiCasellaQuota
    };
    // "1.234,5x": the leading reading takes 1.234,5 as 123450 cents and stops at the x, while the
    // fee reading refuses the whole box; "12," and ",50" show that either side of the comma may be
    // empty.
    const Case cases[] = {
        {"", 0, 0},
        {"1.234,5x", 123450, std::nullopt},
        {"1.234,50", 123450, 123450},
        {"123.456,00", 12345600, 12345600}, // a stored fee wider than the box still reads
        {"12a", 1200, std::nullopt},
        {"abc", 0, std::nullopt},
        {",50", 50, 50},
        {"12,", 1200, 1200},
        {"-3", -300, -300},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(leggiCasellaImporto(text).cents(), c.leading) << c.text;
        const auto fee = convertiCasellaQuota(text);
        EXPECT_EQ(fee.has_value(), c.fee.has_value()) << c.text;
        if (fee && c.fee) {
            EXPECT_EQ(fee->cents(), *c.fee) << c.text;
        }
    }
}

// `formatoQuota` groups thousands with a dot and `formatoRata` does not; in every case here both
// write two cents after the comma, and a minus sign for a negative amount.
TEST(AmountBoxes, Formats) {
    EXPECT_EQ(formatoQuota(euro(123450)), "1.234,50");
    EXPECT_EQ(formatoRata(euro(123450)), "1234,50");
    EXPECT_EQ(formatoRata(euro(-5000)), "-50,00");
    EXPECT_EQ(formatoRata(euro(0)), "0,00");
}

// `rateSuccessive` splits what is left after the first instalment over the other n - 1: a total of
// 1.200,00 with a first of 200,00 in 5 leaves 100000 cents over 4, so 25000 each.
TEST(Instalments, FollowingAmountsInCents) {
    struct Case {
        qint64 total, first;
        int n;
        qint64 following;
    };
    const Case cases[] = {
        {120000, 20000, 5, 25000},
        {10000, 1, 3, 5000},      // 99,99 / 2: the half goes away from zero (a double gives 49,99)
        {10000, 20000, 3, -5000}, // a first above the total gives a negative amount
        {10000, 10001, 2, -1},
        {10000, 3000, 1, 0}, // one instalment: none follow
    };
    for (const Case& c : cases)
        EXPECT_EQ(rateSuccessive(euro(c.total), euro(c.first), c.n).cents(), c.following)
            << c.total << " " << c.first << " " << c.n;
}

// `rateUguali` gives each following instalment a share of the total in whole cents and lets the
// first take what remains: 100 cents in 7 gives 14 for each of six, and 100 - 6 × 14 = 16 for the
// first.
TEST(Instalments, EqualInstalmentsAddUpToTheTotal) {
    struct Case {
        qint64 total;
        int n;
        qint64 first, following;
    };
    const Case cases[] = {
        {10000, 3, 3334, 3333}, {10000, 4, 2500, 2500}, {100, 7, 16, 14}, {5000, 1, 5000, 0}};
    for (const Case& c : cases) {
        const RateUguali r = rateUguali(euro(c.total), c.n);
        EXPECT_EQ(r.prima.cents(), c.first) << c.total << "/" << c.n;
        EXPECT_EQ(r.successive.cents(), c.following) << c.total << "/" << c.n;
        // With one instalment the first alone is the total, as the case states; the sum is checked
        // from two instalments on.
        if (c.n > 1) {
            EXPECT_EQ((r.prima + r.successive * (c.n - 1)).cents(), c.total);
        }
    }
}

// Reader k sets bit k - 1 of the mask: readers 1 and 5 give 1 + 16 = 17, and readers outside 1 to
// 32 set nothing.
TEST(Readers, MaskAndItsStoredForm) {
    EXPECT_EQ(mascheraDaLettori({1, 5}), 17u);
    EXPECT_EQ(mascheraDaLettori({}), 0u);
    EXPECT_EQ(mascheraDaLettori({2, 6, 2}), 34u); // a repeated reader sets its bit once
    EXPECT_EQ(mascheraDaLettori({0, 33, 1}), 1u); // no such bit
    // Reader 32 sets the top bit, 0x80000000, which the stored form keeps as the signed 32-bit
    // value with the same bits, the most negative one; `mascheraDaArchivio` reads that value back
    // into the same bits.
    EXPECT_EQ(mascheraPerArchivio(mascheraDaLettori({32})), std::numeric_limits<qint32>::min());
    EXPECT_EQ(mascheraDaArchivio(QVariant(-2147483648LL)), 0x80000000u);
    // -2147483647 has the bits 0x80000001, bits 0 and 31, so readers 1 and 32.
    EXPECT_EQ(lettoriDaMaschera(mascheraDaArchivio(QVariant(-2147483647LL))), (QList<int>{1, 32}));
    EXPECT_EQ(lettoriDaMaschera(17), (QList<int>{1, 5}));
}

// Each of twenty slots is written as its number, or nothing, followed by a dash: 3 and 7 give
// "3-", "7-" and eighteen bare dashes, hence "3-7" and nineteen dashes; with the flag set the list
// is "0" whatever the numbers.
TEST(Activities, StoredListAndBack) {
    const QString dashes19(19, QLatin1Char('-'));
    EXPECT_EQ(listaAttività({3, 7}, false), QStringLiteral("3-7") + dashes19);
    EXPECT_EQ(listaAttività({}, false), QString(20, QLatin1Char('-')));
    EXPECT_EQ(listaAttività({3, 7}, true), "0");
    QList<int> all;
    for (int n = 1; n <= 20; ++n)
        all << n;
    // Twenty numbers, nine of one digit and eleven of two, make 31 characters, plus twenty dashes:
    // 51.
    EXPECT_EQ(listaAttività(all, false).size(), 51);
    // Reading back splits at the dashes and takes each piece's leading digits, an empty piece
    // reading 0.
    EXPECT_EQ(numeriDaListaAttività(QStringLiteral("3-7") + dashes19).mid(0, 3), (QList<int>{3, 7, 0}));
    // "12x" reads as 12 and "b" as 0.
    EXPECT_EQ(numeriDaListaAttività(QStringLiteral("12x-b")), (QList<int>{12, 0}));
}

// `numeroIniziale` takes the leading digits, reads an empty text as 0, and gives no value past
// 32767, the largest signed 16-bit number.
TEST(Entries, LeadingDigits) {
    EXPECT_EQ(numeroIniziale(QString()), 0);
    EXPECT_EQ(numeroIniziale(QStringLiteral("12a")), 12);
    EXPECT_EQ(numeroIniziale(QStringLiteral("32767")), 32767);
    EXPECT_EQ(numeroIniziale(QStringLiteral("32768")), std::nullopt);
}

// The type's boxes: the first box that cannot be read is named, in the order of the window; the
// limit and the instalment check apply only when their box is ticked.
TEST(TypeBoxes, TheFirstUnreadableBoxIsNamed) {
    // A type whose boxes all read, with two traps held back by unticked boxes: a first instalment
    // of 150 above a total of 100, and 40000 entries above the 32767 limit.
    const auto caselle = [] {
        CaselleTipo c;
        c.nome = QStringLiteral("  Nuoto ");
        const char* didascalie[] = {"Mensile",    "Bimestrale", "Trimestrale", "Quadrimestrale",
                                    "Semestrale", "Nove Mesi",  "Annuale",     "Ingresso Giornaliero"};
        for (int i = 0; i < 8; ++i)
            c.didascalieQuote[i] = QString::fromUtf8(didascalie[i]);
        c.quote[0] = QStringLiteral("40,00");
        c.quotaTotale = QStringLiteral("100");
        c.primaRata = QStringLiteral("150");
        c.ingressiConsentitiPeriodo = QStringLiteral("40000");
        c.periodoLimitazioneIngressi = QStringLiteral("Mese");
        return c;
    };
    struct Caso {
        const char* nome;
        std::function<void(CaselleTipo&)> cambia;
        QString errore;
    };
    // Each case spoils two boxes, so the message shows which of the two is checked first.
    const Caso casi[] = {
        {"a blank name before a bad fee",
         [](CaselleTipo& c) {
             c.nome = QStringLiteral("   ");
             c.quote[2] = QStringLiteral("12a");
         },
         QStringLiteral("Specificare tipo abbonamento.")},
        {"a bad fee before a bad total",
         [](CaselleTipo& c) {
             c.quote[7] = QStringLiteral("x");
             c.quotaTotale = QStringLiteral("y");
         },
         QStringLiteral("Importo non valido nella casella \"Ingresso Giornaliero\".")},
        {"a bad total before a bad first instalment",
         [](CaselleTipo& c) {
             c.quotaTotale = QStringLiteral("1,2,3");
             c.primaRata = QStringLiteral("z");
         },
         QStringLiteral("Importo non valido nella casella \"Quota Totale\".")},
        {"first above total, in instalments", [](CaselleTipo& c) { c.quotaRateizzata = true; },
         QString::fromUtf8("La prima rata non può superare la quota totale.")},
        {"entries beyond 32767, limited", [](CaselleTipo& c) { c.ingressiLimitati = true; },
         QStringLiteral("Il numero di ingressi nel periodo non può superare 32767.")},
        {"neither ticked", [](CaselleTipo&) {}, QString()},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from fresh boxes, so no change carries over into the next.
        CaselleTipo c = caselle();
        caso.cambia(c);
        EXPECT_EQ(leggiCaselleTipo(c).errore, caso.errore);
    }

    // With the limit ticked at 12 entries, and instalments unticked so the first above the total
    // passes, everything reads: the name is trimmed, 40,00 becomes 4000 cents and 150 becomes
    // 15000.
    CaselleTipo c = caselle();
    c.ingressiLimitati = true;
    c.ingressiConsentitiPeriodo = QStringLiteral("12");
    c.lettori = {1, 32};
    c.attività = {3, 7};
    c.numeroRate = 4;
    const LetturaTipo l = leggiCaselleTipo(c);
    ASSERT_EQ(l.errore, QString());
    EXPECT_EQ(l.tipo.nome, QStringLiteral("Nuoto"));
    EXPECT_EQ(l.tipo.quotaMensile, Money::fromCents(4000));
    EXPECT_EQ(l.tipo.primaRata, Money::fromCents(15000));
    EXPECT_EQ(l.tipo.ingressiConsentitiPeriodo, 12);
    EXPECT_EQ(l.tipo.periodoLimitazioneIngressi, QStringLiteral("Mese"));
    EXPECT_EQ(l.tipo.tornelli, mascheraDaLettori({1, 32}));
    EXPECT_EQ(l.tipo.attività, listaAttività({3, 7}, false));
    EXPECT_EQ(l.tipo.numeroRate, 4);
    // Entries not limited keep the stored defaults, whatever the boxes say.
    c.ingressiLimitati = false;
    EXPECT_EQ(leggiCaselleTipo(c).tipo.periodoLimitazioneIngressi, QStringLiteral(" "));
    EXPECT_EQ(leggiCaselleTipo(c).tipo.ingressiConsentitiPeriodo, 9999);
}

// In Consultazione with the second argument false, neither delete nor modify is offered; in Nuovo
// and Modifica the mode's own button reads "Annulla", and Nuovo shows the areas' label while
// Modifica shows their choice instead.
TEST(Modes, WhatEachModeAllows) {
    const AspettoModo vuoto = aspettoModo(ModoAbbonamenti::Consultazione, false);
    EXPECT_FALSE(vuoto.eliminaAttivo);
    EXPECT_FALSE(vuoto.modificaAttiva);
    const AspettoModo nuovo = aspettoModo(ModoAbbonamenti::Nuovo, true);
    EXPECT_EQ(nuovo.didascaliaNuovo, "Annulla");
    EXPECT_TRUE(nuovo.etichettaAreeVisibile);
    const AspettoModo modifica = aspettoModo(ModoAbbonamenti::Modifica, true);
    EXPECT_EQ(modifica.didascaliaModifica, "Annulla");
    EXPECT_FALSE(modifica.etichettaAreeVisibile);
    EXPECT_TRUE(modifica.sceltaAreeVisibile);
}

class CatalogueRules : public CatalogueFixture {};

// Names match regardless of case, accented capitals included, and the type given as the third
// argument is left out of the search, so a type does not clash with its own name.
TEST_F(CatalogueRules, NamesCompareWithoutCaseAccentsIncluded) {
    EXPECT_TRUE(nomeGiàUsato(db(), QString::fromUtf8("ETÀ LIBERA"), std::nullopt));
    EXPECT_FALSE(nomeGiàUsato(db(), QString::fromUtf8("ETÀ LIBERA"), etàLibera)); // its own name
    // A trailing space still matches "Sauna" while nuotoRate is left out.
    EXPECT_TRUE(nomeGiàUsato(db(), QStringLiteral("sauna "), nuotoRate));
    EXPECT_FALSE(nomeGiàUsato(db(), QStringLiteral("Palestra"), std::nullopt));
}

// The type's monthly fee and a reader mask with the top bit set are stored first, so the members'
// rows can be seen to take them over.
TEST_F(CatalogueRules, PropagationCopiesTheTypeAndKeepsTheMembersOwnColumns) {
    exec(QStringLiteral(
             "UPDATE Abbonamenti SET QuotaMensile = 55, Tornelli = -2147483648 WHERE codiceabbonamento = ?"),
         {etàLibera});
    // The count returned is the number of members' subscriptions rewritten: the three holding Età
    // libera.
    EXPECT_EQ(aggiornaAbbonamentiSoci(db(), etàLibera), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti WHERE NomeAbbonamento = ? AND "
                                   "QuotaMensile = 55 AND Tornelli = -2147483648 AND \"attività\" = '0'"),
                    {QString::fromUtf8("Età libera")}),
              3);
    // Dates, counters and debt stay each member's own.
    EXPECT_EQ(
        value(QStringLiteral("SELECT DataInizioAbbonamento || '/' || IngressiEffettuatiPeriodo || '/' || "
                             "ImportoResiduo FROM AbbonamentiClienti WHERE CodiceCliente = ?"),
              {members.at(2)})
            .toString(),
        "2024-01-03/6/20.0");
    // A type no member holds rewrites nothing and returns 0.
    EXPECT_EQ(aggiornaAbbonamentiSoci(db(), sauna), 0);
}

// The trigger refuses the update of one member's row only, members.at(2), so any row written
// before it has to be undone for nothing to change.
TEST_F(CatalogueRules, AFailurePartWayChangesNothing) {
    exec(QStringLiteral(
             "CREATE TRIGGER guasto BEFORE UPDATE ON AbbonamentiClienti WHEN NEW.CodiceCliente = %1 "
             "BEGIN SELECT RAISE(ABORT, 'guasto'); END")
             .arg(members.at(2)));
    EXPECT_THROW(aggiornaAbbonamentiSoci(db(), etàLibera), platform::DatabaseError);
    EXPECT_THROW(aggiornaNomiAbbonamenti(db(), etàLibera, QStringLiteral("Nuovo")), platform::DatabaseError);
    // All three rows keep their name after both calls, so the rows written before the refusal went
    // back with it.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti WHERE NomeAbbonamento = 'Vecchio'")),
        3);

    // This trigger refuses the type's own delete; the members' subscriptions, counted after, are
    // all still there, so their removal went back too.
    exec(QStringLiteral(
        "CREATE TRIGGER guasto2 BEFORE DELETE ON Abbonamenti BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
    EXPECT_THROW(eliminaTipo(db(), etàLibera), platform::DatabaseError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Abbonamenti")), 3);
}

// The fixture gives Età libera three members; the delete takes those three subscriptions and the
// type, and leaves the payment and the transits.
TEST_F(CatalogueRules, DeleteRemovesTheTypeAndItsSubscriptionsOnly) {
    EXPECT_EQ(sociConAbbonamento(db(), etàLibera), 3);
    eliminaTipo(db(), etàLibera);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM Abbonamenti WHERE codiceabbonamento = ?"), {etàLibera}),
        0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Abbonamenti")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Pagamenti_1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transiti")), 2);
}
