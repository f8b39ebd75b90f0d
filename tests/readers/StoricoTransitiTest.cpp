// The transit history's rules: the selection codes, the badge, the dates, the refill of temp, the
// deletion and the staff presence times.
#include "readers/StoricoTransiti.h"
#include "Rows.h"
#include "StoricoFixture.h"

#include <QSqlQuery>

using readers::badgeCercato;
using readers::calcolaPresenze;
using readers::cancellaStoria;
using readers::codiceSelezione;
using readers::FiltroStoria;
using readers::formulaPresenze;
using readers::leggiPeriodo;
using readers::LetturaPeriodo;
using readers::Periodo;
using readers::presentaStoria;
using readers::PresenzaGiorno;
using readers::ricalcolaPresenze;
using readers::selezioneStoria;
using readers::SelezioneStoria;
using readers::Timbratura;
using readers::titoloStoria;

namespace {

// Whole history: completo set and no dates; titoloStoria turns it into "Storico totale".
const Periodo kTutto{true, {}, {}};
const QString kIngressiRifiuti = QStringLiteral("Occorre almeno una selezione tra ingressi e rifiuti");
const QString kSociPersonale = QStringLiteral("Occorre almeno una selezione tra soci e personale");
const QString kDipendenti =
    QString::fromUtf8("Combinazione selezioni non valida. Ai dipendenti è sempre consentito l'ingresso");

} // namespace

// Every test of this class starts with the ten passages of kRighe in Transiti.
class StoricoTransitiTest : public StoricoFixture {
protected:
    void SetUp() override {
        StoricoFixture::SetUp();
        semina();
    }
    // Returns presentaStoria's count, which the tests compare with the number of rows then found
    // in temp.
    int elenca(const FiltroStoria& filtro) { return presentaStoria(report(), principale(), filtro); }
};

// The code is ingressi·1000 + rifiuti·100 + soci·10 + personale, e.g. soci with rifiuti gives 110.
// In the seed, refusals carry "Badge non abilitato" (4, 10), staff carry "Personale" (5, 9), and
// members carry the rest (1, 2, 3, 6, 7, 8).
TEST_F(StoricoTransitiTest, EachSelectionCodeRefusesOrListsItsPassages) {
    const struct {
        bool soci, personale, ingressi, rifiuti;
        int codice;
        QString messaggio;
        QStringList righe;
        bool presenze;
    } casi[] = {
        {false, false, false, false, 0, kIngressiRifiuti, {}, false},
        {false, true, false, false, 1, kIngressiRifiuti, {}, false},
        {true, false, false, false, 10, kIngressiRifiuti, {}, false},
        {true, true, false, false, 11, kIngressiRifiuti, {}, false},
        {false, false, false, true, 100, kSociPersonale, {}, false},
        {false, false, true, false, 1000, kSociPersonale, {}, false},
        {false, false, true, true, 1100, kSociPersonale, {}, false},
        {false, true, false, true, 101, kDipendenti, {}, false},
        {true, false, false, true, 110, {}, passaggi({4, 10}), false},
        {true, true, false, true, 111, {}, passaggi({4, 10}), false},
        {false, true, true, false, 1001, {}, passaggi({5, 9}), false},
        {true, false, true, false, 1010, {}, passaggi({1, 2, 3, 6, 7, 8}), false},
        {true, true, true, false, 1011, {}, passaggi({1, 2, 3, 5, 6, 7, 8, 9}), false},
        {false, true, true, true, 1101, {}, passaggi({5, 9}), true},
        {true, false, true, true, 1110, {}, passaggi({1, 2, 3, 4, 6, 7, 8, 10}), false},
        {true, true, true, true, 1111, {}, passaggi({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        const int codice = codiceSelezione({c.soci, c.personale, c.ingressi, c.rifiuti});
        EXPECT_EQ(codice, c.codice);
        // With 1 as the second argument only 1101 shows the presence button; 1001 needs 5, as
        // checked at the end.
        const SelezioneStoria s = selezioneStoria(codice, 1);
        EXPECT_EQ(s.messaggio, c.messaggio);
        EXPECT_EQ(s.presenze, c.presenze);
        // A non-empty message means a refused combination, which never reaches the listing.
        if (!s.messaggio.isEmpty())
            continue;
        EXPECT_EQ(elenca({kTutto, std::nullopt, s.criterio}), c.righe.size());
        EXPECT_EQ(temp(), c.righe);
    }
    // Staff entries alone show the presence button only from version 5 on.
    EXPECT_FALSE(selezioneStoria(1001, 4).presenze);
    EXPECT_TRUE(selezioneStoria(1001, 5).presenze);
}

TEST_F(StoricoTransitiTest, ThePartsExampleListsJanuaryEntriesOfOneBadge) {
    const Periodo gennaio{false, QDate(2024, 1, 1), QDate(2024, 1, 31)};
    // 1010 is members' entries only, so within January for badge 0012 row 10, a refusal, drops out
    // along with rows 6 and 9.
    EXPECT_EQ(elenca({gennaio, QStringLiteral("0012"), selezioneStoria(1010, 1).criterio}), 3);
    // The first and last day in, 31 December and the staff passage out.
    EXPECT_EQ(temp(), passaggi({7, 1, 8}));
    // Dates are written dd/MM/yyyy and the badge is appended only when one is given.
    EXPECT_EQ(titoloStoria(gennaio, QStringLiteral("0012")),
              QStringLiteral("Storico del periodo 01/01/2024 - 31/01/2024 Badge 0012"));
    EXPECT_EQ(titoloStoria(kTutto, std::nullopt), QStringLiteral("Storico totale"));
}

TEST_F(StoricoTransitiTest, TheBadgeIsTheLastFourCharactersAndReachesTheQueryBound) {
    // Short input is left-padded with zeros to four characters; longer input keeps its last four,
    // and empty gives "0000".
    EXPECT_EQ(badgeCercato(QStringLiteral("12")), QStringLiteral("0012"));
    EXPECT_EQ(badgeCercato(QStringLiteral("123456")), QStringLiteral("3456"));
    EXPECT_EQ(badgeCercato(QString()), QStringLiteral("0000"));
    EXPECT_EQ(elenca({kTutto, badgeCercato(QStringLiteral("123456")), {}}), 3);
    // Badge 3456 matches rows 2, 5 and 9, listed as 9 (2024-01-15), 5 (03-15 08:30) and 2 (03-15
    // 09:00).
    EXPECT_EQ(temp(), passaggi({9, 5, 2}));
    // An apostrophe finds nothing and breaks nothing.
    EXPECT_EQ(elenca({kTutto, badgeCercato(QStringLiteral("12'")), {}}), 0);
    EXPECT_EQ(elenca({kTutto, badgeCercato(QStringLiteral("' OR ''='")), {}}), 0);
    // Transiti still holds all ten rows, so neither input altered the table.
    EXPECT_EQ(count(principale(), QStringLiteral("Transiti")), 10);
}

// The start date is checked first, and the end only once the start is valid; equal dates are
// accepted, and a one-digit day or month parses.
TEST_F(StoricoTransitiTest, TheDateBoxesAreCheckedInOrder) {
    const struct {
        const char* iniziale;
        const char* finale;
        QString messaggio;
    } casi[] = {
        {"", "31/01/2024", QStringLiteral("Data iniziale non valida")},
        {"31/02/2024", "31/01/2024", QStringLiteral("Data iniziale non valida")},
        {"01/01/2024", "", QStringLiteral("Data finale non valida")},
        {"01/01/2024", "abc", QStringLiteral("Data finale non valida")},
        {"01/02/2024", "31/01/2024",
         QString::fromUtf8("La data finale non può essere antecedente alla finale")},
        {"01/01/2024", "01/01/2024", QString()},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.iniziale);
        const LetturaPeriodo l = leggiPeriodo(QLatin1String(c.iniziale), QLatin1String(c.finale));
        EXPECT_EQ(l.messaggio, c.messaggio);
    }
    const LetturaPeriodo l = leggiPeriodo(QStringLiteral("1/1/2024"), QStringLiteral("31/01/2024"));
    EXPECT_EQ(l.periodo.primo, QDate(2024, 1, 1));
    EXPECT_EQ(l.periodo.ultimo, QDate(2024, 1, 31));
    EXPECT_FALSE(l.periodo.completo);
}

// temp is filled first so the test can see that deletion empties it. January, both ends included,
// takes rows 1, 7, 8, 9 and 10 whatever their badge or kind, leaving 2023-12-31 (row 6) and the
// March rows.
TEST_F(StoricoTransitiTest, DeletionTakesEveryBadgeAndKindOfThePeriodOnly) {
    elenca({kTutto, std::nullopt, {}});
    EXPECT_EQ(cancellaStoria(principale(), report(), {false, QDate(2024, 1, 1), QDate(2024, 1, 31)}), 5);
    EXPECT_EQ(rimasti(), passaggi({2, 3, 4, 5, 6}));
    EXPECT_EQ(count(report(), QStringLiteral("temp")), 0);
    EXPECT_EQ(cancellaStoria(principale(), report(), kTutto), 5);
    EXPECT_EQ(count(principale(), QStringLiteral("Transiti")), 0);
}

// Row 8 (2024-01-31 18:00) lies inside the period, so the abort strikes after other January rows
// may already have gone.
TEST_F(StoricoTransitiTest, AFailedDeletionDeletesNothing) {
    // The engine refuses one passage of the period part-way through the statement.
    platform::exec(principale(),
                   QStringLiteral("CREATE TRIGGER guasto BEFORE DELETE ON Transiti WHEN old.indice = 8 "
                                  "BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
    elenca({kTutto, std::nullopt, {}});
    EXPECT_THROW(cancellaStoria(principale(), report(), {false, QDate(2024, 1, 1), QDate(2024, 1, 31)}),
                 platform::DatabaseError);
    // Both counts are unchanged, so neither the deletion nor the emptying of temp survives the
    // failure.
    EXPECT_EQ(count(principale(), QStringLiteral("Transiti")), 10);
    EXPECT_EQ(count(report(), QStringLiteral("temp")), 10);
}

// ---- Staff presence times

namespace {

// One person's stamps on one day, one per time in the given order, with Nome built as "N" plus the
// surname.
std::vector<Timbratura> giorno(const QString& badge, const QString& cognome, const QString& data,
                               const QStringList& ore) {
    std::vector<Timbratura> out;
    for (const QString& ora : ore)
        out.push_back({badge, cognome, QStringLiteral("N") + cognome, data, ora});
    return out;
}

std::vector<Timbratura> unisci(std::initializer_list<std::vector<Timbratura>> parti) {
    std::vector<Timbratura> out;
    for (const auto& p : parti)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

// Stamps pair up as in and out: 08:00–12:00 plus 13:00–17:00 gives 8 h 0 min, and 08:10–08:55
// gives 0 h 45 min. An odd count gives -1, -1.
TEST(PresenzeTest, PairsOfStampsGiveTheTimeInsideAndOddDaysAreIncomplete) {
    const QString d = QStringLiteral("2024-01-15");
    const struct {
        QStringList ore;
        int ore_, minuti;
    } casi[] = {
        {{"08:00", "12:00", "13:00", "17:00"}, 8, 0},
        {{"08:00", "12:30"}, 4, 30},
        {{"08:10", "08:55"}, 0, 45},
        {{"08:00", "12:00", "13:00"}, -1, -1},
        {{"08:00"}, -1, -1},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.ore.join(QLatin1Char(' ')).toStdString());
        const auto r = calcolaPresenze(giorno(QStringLiteral("0012"), QStringLiteral("Rossi"), d, c.ore));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].ore, c.ore_);
        EXPECT_EQ(r[0].minuti, c.minuti);
    }
    // An odd day is incomplete whether or not it is the last of the walk.
    const auto r = calcolaPresenze(unisci({giorno("0012", "Rossi", d, {"08:00", "12:00", "13:00"}),
                                           giorno("0012", "Rossi", "2024-01-16", {"08:00", "09:00"})}));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], (PresenzaGiorno{"0012", "Rossi", "NRossi", d, -1, -1}));
    EXPECT_EQ(r[1], (PresenzaGiorno{"0012", "Rossi", "NRossi", "2024-01-16", 1, 0}));
}

TEST(PresenzeTest, StampsWithoutBadgeDateOrTimeBelongToNoDay) {
    // Only 08:00 and 10:00 have badge, date and time, so they pair into 2 h 0 min.
    const auto r = calcolaPresenze({{"0012", "Rossi", "N", "2024-01-15", "08:00"},
                                    {"", "Rossi", "N", "2024-01-15", "09:00"},
                                    {"0012", "Rossi", "N", "", "09:30"},
                                    {"0012", "Rossi", "N", "2024-01-15", ""},
                                    {"0012", "Rossi", "N", "2024-01-15", "10:00"}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ore, 2);
    EXPECT_EQ(r[0].minuti, 0);
}

TEST_F(StoricoTransitiTest, PresenceRowsFollowSurnameThenDayWithTheirOwnNames) {
    // temp is emptied first so that only the eight staff stamps below feed the calculation.
    platform::exec(report(), QStringLiteral("DELETE FROM temp"));
    // Written out of order: the walk sorts them.
    const char* righe[][4] = {
        {"Zeta", "0034", "2024-01-16", "08:00"}, {"Alfa", "0012", "2024-01-16", "09:00"},
        {"Zeta", "0034", "2024-01-15", "08:00"}, {"Alfa", "0012", "2024-01-15", "08:00"},
        {"Zeta", "0034", "2024-01-16", "12:00"}, {"Alfa", "0012", "2024-01-16", "10:30"},
        {"Zeta", "0034", "2024-01-15", "09:00"}, {"Alfa", "0012", "2024-01-15", "08:45"},
    };
    for (const auto& r : righe)
        testsupport::insertRow(report(), QStringLiteral("temp"),
                               {{"Cognome", QLatin1String(r[0])},
                                {"Nome", QStringLiteral("N") + QLatin1String(r[0])},
                                {"NumeroBadge", QLatin1String(r[1])},
                                {"Data", QLatin1String(r[2])},
                                {"Ora", QLatin1String(r[3])},
                                {"nota", QStringLiteral("Personale")}});
    // This stale row is absent from the result, so the recalculation replaces the table's contents
    // rather than adding to them.
    testsupport::insertRow(report(), QStringLiteral("presenze"), {{"numerobadge", "9999"}});
    // The count is four surname-and-day groups: Alfa 15th 08:00–08:45 is 0 h 45, Alfa 16th
    // 09:00–10:30 is 1 h 30, Zeta 15th 08:00–09:00 is 1 h 0, and Zeta 16th 08:00–12:00 is 4 h 0.
    EXPECT_EQ(ricalcolaPresenze(report()), 4);
    QStringList scritte;
    QSqlQuery q =
        platform::exec(report(), QStringLiteral("SELECT numerobadge, cognome, nome, data, numeroore, "
                                                "numerominuti FROM presenze ORDER BY rowid"));
    while (q.next()) {
        QStringList campi;
        for (int i = 0; i < 6; ++i)
            campi << q.value(i).toString();
        scritte << campi.join(QLatin1Char(' '));
    }
    EXPECT_EQ(scritte, (QStringList{"0012 Alfa NAlfa 2024-01-15 0 45", "0012 Alfa NAlfa 2024-01-16 1 30",
                                    "0034 Zeta NZeta 2024-01-15 1 0", "0034 Zeta NZeta 2024-01-16 4 0"}));
    // The title is quoted inside the formula and followed by the fixed suffix with its two
    // trailing spaces.
    EXPECT_EQ(formulaPresenze(QStringLiteral("Storico totale")),
              QStringLiteral("Titolo = \"Storico totale Tempi presenza personale  \""));
}
