// The rules of the member record that need no window: badge numbers, checks, search answers and
// the transactional writes.
#include "MembersFixture.h"
#include "members/BadgeCatalogue.h"
#include "members/MemberRecord.h"
#include "members/MemberSearch.h"
#include "platform/Database.h"

#include <QSqlDriver>
#include <QSqlRecord>
#include <map>
#include <sqlite3.h>

using namespace members;

namespace {

// The badge numbers stored before the call, and the number primoBadgeLibero should propose, with
// no value when none is free.
struct CatalogueCase {
    QStringList inUse;
    std::optional<int> proposal;
};

// Each parameter gets its own fresh database from MembersFixture's SetUp.
class FirstFreeBadge : public MembersFixture, public ::testing::WithParamInterface<CatalogueCase> {};

// With 0001, 0002, 0003 and 0005 in use, 4 is the first gap; with only 0002, 1 is free; insertion
// order has no effect, so 0003, 0001, 0002 still gives 4.
TEST_P(FirstFreeBadge, IsTheSmallestNumberNotInUse) {
    for (const QString& n : GetParam().inUse)
        platform::exec(db(), QStringLiteral("INSERT INTO catalogo_badge (Num_Badge) VALUES (?)"), {n});
    EXPECT_EQ(primoBadgeLibero(db()), GetParam().proposal);
}

// Cases are named case0 to case4 by index, since CatalogueCase has nothing printable to name them
// by.
INSTANTIATE_TEST_SUITE_P(Catalogue, FirstFreeBadge,
                         ::testing::Values(CatalogueCase{{"0001", "0002", "0003", "0005"}, 4},
                                           CatalogueCase{{}, 1}, CatalogueCase{{"0002"}, 1},
                                           CatalogueCase{{"0002", "0003"}, 1},
                                           CatalogueCase{{"0003", "0001", "0002"}, 4}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(MembersFixture, EveryNumberTakenGivesNoProposal) {
    // The recursive query yields 1 to 9999, and substr('000' || x, -4) keeps the last four
    // characters, so 7 becomes '0007' and 9999 stays '9999'; with every number taken there is no
    // proposal.
    platform::exec(
        db(), QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 9999) "
                             "INSERT INTO catalogo_badge (Num_Badge) SELECT substr('000' || x, -4) FROM n"));
    EXPECT_EQ(primoBadgeLibero(db()), std::nullopt);
    // Freeing 777 leaves it as the only gap, so it is proposed even though every smaller number is
    // taken.
    liberaBadge(db(), 777);
    EXPECT_EQ(primoBadgeLibero(db()), 777);
}

TEST_F(MembersFixture, BadgeNumbersCompareByValue) {
    catalogaBadge(db(), 12);
    // catalogaBadge pads the integer to four digits before storing it.
    EXPECT_EQ(catalogue(), QStringList{QStringLiteral("0012")});
    // valoreBadge reads "12" as the same number as the stored "0012", so the lookup matches by
    // value, not by text.
    EXPECT_TRUE(badgeAssegnato(db(), valoreBadge(QStringLiteral("12"))));
    // Once "0012" is stored, the table itself rejects the text '12', so a second spelling of a
    // number cannot be catalogued.
    EXPECT_THROW(platform::exec(db(), QStringLiteral("INSERT INTO catalogo_badge (Num_Badge) VALUES ('12')")),
                 platform::DatabaseError);
    liberaBadge(db(), 34); // not catalogued: nothing happens
    liberaBadge(db(), 12);
    EXPECT_TRUE(catalogue().isEmpty());
    catalogaBadge(db(), 0); // "0000" is no card and never catalogued
    EXPECT_TRUE(catalogue().isEmpty());
    // formattaBadge pads to four digits with leading zeros and leaves text that already has four
    // digits unchanged.
    EXPECT_EQ(formattaBadge(QStringLiteral("7")), QStringLiteral("0007"));
    EXPECT_EQ(formattaBadge(QStringLiteral("0034")), QStringLiteral("0034"));
}

TEST(MemberChecks, CardDataAcceptedOnlyWhenComplete) {
    // A complete record with no certificate, which controllaDati accepts; each case below changes
    // one field of a copy.
    const DatiDaControllare buoni{QStringLiteral("Rossi"),
                                  QStringLiteral("Mario"),
                                  QStringLiteral("0001"),
                                  QStringLiteral("10/05/1980"),
                                  QStringLiteral("01/09/2023"),
                                  QStringLiteral("31/08/2024"),
                                  QString(),
                                  false};
    EXPECT_TRUE(controllaDati(buoni));
    struct Case {
        const char* what;
        std::function<void(DatiDaControllare&)> change;
        bool accepted;
    };
    // Blank-only text counts as missing; dates are read day first, so month 13 fails; short forms
    // such as 1/2/80 pass; a certificate end is only required when a certificate is present, but a
    // malformed end fails even without one.
    const Case cases[] = {
        {"surname of blanks", [](auto& d) { d.cognome = QStringLiteral("   "); }, false},
        {"name missing", [](auto& d) { d.nome.clear(); }, false},
        {"badge missing", [](auto& d) { d.numeroBadge.clear(); }, false},
        {"birth date missing", [](auto& d) { d.dataNascita.clear(); }, false},
        {"month first", [](auto& d) { d.dataNascita = QStringLiteral("05/13/1980"); }, false},
        {"short birth date", [](auto& d) { d.dataNascita = QStringLiteral("1/2/80"); }, true},
        {"membership end not a date", [](auto& d) { d.dataFineIscrizione = QStringLiteral("domani"); },
         false},
        {"membership start empty", [](auto& d) { d.dataInizioIscrizione.clear(); }, false},
        {"certificate present without end", [](auto& d) { d.certificatoPresente = true; }, false},
        {"certificate present with end",
         [](auto& d) {
             d.certificatoPresente = true;
             d.dataFineCertificato = QStringLiteral("30/06/2024");
         },
         true},
        {"certificate absent, end spoilt",
         [](auto& d) { d.dataFineCertificato = QStringLiteral("3O/06/2024"); }, false},
    };
    for (const Case& c : cases) {
        // Each case starts from an unchanged copy, so the changes never add up.
        DatiDaControllare d = buoni;
        c.change(d);
        EXPECT_EQ(controllaDati(d), c.accepted) << c.what;
    }
}

TEST(MemberChecks, DatesAreStoredInOneForm) {
    // dataPerArchivio trims the text and turns day/month/year into year-month-day with zero
    // padding; empty text gives no value.
    EXPECT_EQ(dataPerArchivio(QStringLiteral("1/2/1980")), QStringLiteral("1980-02-01"));
    EXPECT_EQ(dataPerArchivio(QStringLiteral(" 31/12/2024 ")), QStringLiteral("2024-12-31"));
    EXPECT_EQ(dataPerArchivio(QStringLiteral("")), std::nullopt);
    // dataPerScheda turns the stored form back into padded day/month/year, and a null value gives
    // an empty string.
    EXPECT_EQ(dataPerScheda(QStringLiteral("1980-02-01")), QStringLiteral("01/02/1980"));
    EXPECT_EQ(dataPerScheda(QVariant()), QString());
    // Empty text and digits pass; a leading space fails, so nothing is trimmed.
    EXPECT_TRUE(VerificaTestoNumerico(QString()));
    EXPECT_TRUE(VerificaTestoNumerico(QStringLiteral("0123")));
    EXPECT_FALSE(VerificaTestoNumerico(QStringLiteral("12a")));
    EXPECT_FALSE(VerificaTestoNumerico(QStringLiteral(" 12")));
}

TEST(MemberSearchAnswer, DigitsAreACardNumberAnythingElseASurname) {
    struct Case {
        const char* answer;
        bool byBadge;
        const char* badge;
        const char* message;
    };
    // Answers of at most four digits become a padded badge; longer digit strings and 0000 still
    // search by badge but with an empty badge, so nobody matches; any non-digit, as in 12b, makes
    // the answer a surname prefix, with that field's message for no match.
    const Case cases[] = {
        {"12", true, "0012", "Numero carta inesistente."},
        {"0012", true, "0012", "Numero carta inesistente."},
        {"012345", true, "", "Numero carta inesistente."}, // more than four digits: no card number
        {"0000", true, "", "Numero carta inesistente."},   // no card
        {"ros", false, "", "Cognome inesistente."},
        {"D'Am", false, "", "Cognome inesistente."},
        {"12b", false, "", "Cognome inesistente."},
    };
    for (const Case& c : cases) {
        const auto r = interpretaRicerca(QString::fromUtf8(c.answer));
        ASSERT_TRUE(r) << c.answer;
        EXPECT_EQ(r->perBadge, c.byBadge) << c.answer;
        EXPECT_EQ(r->badge, QString::fromUtf8(c.badge)) << c.answer;
        EXPECT_EQ(r->messaggioNessuno, QString::fromUtf8(c.message)) << c.answer;
    }
    // An empty answer produces no search at all.
    EXPECT_FALSE(interpretaRicerca(QString()));
}

TEST_F(MembersFixture, SearchTakesTheFirstMemberInKeyOrder) {
    seed();
    // Two extra members with no card; the percent sign in Ro%si shows whether a typed percent sign
    // matches only itself.
    platform::exec(db(), QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, NumeroBadge) "
                                        "VALUES (50, 'Rosa', 'Ada', '0000'), (51, 'Ro%si', 'Eva', '0000')"));
    // The dereference relies on every answer used here being non-empty, so interpretaRicerca
    // always returns a search.
    const auto first = [this](const char* answer) {
        return cercaPrimoSocio(db(), *interpretaRicerca(QString::fromUtf8(answer)));
    };
    // Both Rossi and Rosa begin with ros; Rossi has the smaller key, so it is returned.
    EXPECT_EQ(first("ros"), rossi);
    EXPECT_EQ(first("ROSA"), first("rosa"));
    EXPECT_NE(first("rosa"), std::nullopt);
    EXPECT_EQ(first("d'am"), damico);
    EXPECT_EQ(first("ègi"), egidi); // accented letters fold too
    EXPECT_EQ(first("ÈGIDI"), egidi);
    // Folding changes case only: plain e does not match È.
    EXPECT_EQ(first("egi"), std::nullopt);
    EXPECT_EQ(first("ro%"), first("Ro%si")); // typed wildcards are plain characters
    EXPECT_NE(first("ro%"), std::nullopt);
    // The underscore is matched literally too, so it does not stand for the o in Rossi.
    EXPECT_EQ(first("r_ssi"), std::nullopt);
    // Digits search badges, not visible numbers: 12 becomes 0012, which is D'Amico's badge, not
    // Rossi's visible number 12; 2 becomes 0002 (Ègidi); 0020 belongs to nobody.
    EXPECT_EQ(first("12"), damico);
    EXPECT_EQ(first("2"), egidi);
    EXPECT_EQ(first("20"), std::nullopt);
    EXPECT_EQ(first("012345"), std::nullopt);
}

// The surname search over accented, mixed-case and non-Latin surnames: each answer finds the first
// member, in key order, whose surname begins with it in either case, letter by letter.
TEST_F(MembersFixture, SurnameSearchFoldsTheCaseOfEveryAlphabet) {
    // Latin with diacritics, Cyrillic and Greek surnames, in both cases and mixed, so each
    // alphabet's case folding is exercised.
    const char* const cognomi[] = {
        "Èrcoli",           "ercolani",   "Жуков", "жданов", "Σωκράτης", "σοφία",   "McDonald", "DE ROSSI",
        "de Santis",        "Østergaard", "øberg", "Ñúñez",  "Zöller",   "Zanetti", "Kelvin",   "Ähnlich",
        "\xC3\xA9t\xC3\xA9"};
    // Maps each surname to its internal key, read as max(Codice) right after its insert, so the
    // newest row's key is the largest.
    std::map<QString, qint64> codice;
    int visivo = 100;
    for (const char* c : cognomi) {
        platform::exec(db(),
                       QStringLiteral("INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, NumeroBadge) "
                                      "VALUES (?, ?, 'X', '0000')"),
                       {++visivo, QString::fromUtf8(c)});
        codice[QString::fromUtf8(c)] =
            platform::scalar(db(), QStringLiteral("SELECT max(Codice) FROM Anagrafica")).toLongLong();
    }
    const struct {
        const char* answer;
        const char* found; // nullptr: nobody
    } cases[] = {
        {"èrc", "Èrcoli"},     {"ÈRCOLI", "Èrcoli"}, {"erc", "ercolani"}, {"Ercolan", "ercolani"},
        {"èrcolix", nullptr},  {"жу", "Жуков"},      {"ЖД", "жданов"},    {"ж", "Жуков"},
        {"σΩ", "Σωκράτης"},    {"ΣΟΦΊΑ", "σοφία"},   {"mcd", "McDonald"}, {"MCDO", "McDonald"},
        {"de s", "de Santis"}, {"De R", "DE ROSSI"}, {"ø", "Østergaard"}, {"ØB", "øberg"},
        {"ñÚ", "Ñúñez"},       {"nu", nullptr},      {"zö", "Zöller"},    {"ZÖ", "Zöller"},
        {"zo", nullptr},       {"Z", "Zöller"},      {"ZAN", "Zanetti"},  {"kel", "Kelvin"},
        {"äh", "Ähnlich"},     {"ah", nullptr},      {"ÉTÉ", "été"},      {"Été", "été"},
    };
    // SCOPED_TRACE tags any failure with the answer being tried.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto r = cercaPrimoSocio(db(), *interpretaRicerca(QString::fromUtf8(c.answer)));
        // Where two surnames match, as ж for both Cyrillic names or Z for both Z names, the one
        // inserted first wins; nu and ah find nobody because accents are never removed.
        if (c.found)
            EXPECT_EQ(r, codice[QString::fromUtf8(c.found)]);
        else
            EXPECT_EQ(r, std::nullopt);
    }
}

// Trace callback: adds one to the int passed as context for each event SQLite reports.
int countStatement(unsigned, void* count, void*, void*) {
    ++*static_cast<int*>(count);
    return 0;
}

// The search's work grows with the text, not with its spellings: thirty accented letters (a
// billion spellings in either case) cost one statement.
TEST_F(MembersFixture, ThirtyAccentedLettersCostOneStatement) {
    // The answer is 29 capital È followed by x; the first member's surname, 30 lowercase è, shares
    // the first 29 letters but not the x, so only the second member, the lowered answer plus yz,
    // matches.
    const QString lunga = QString(29, QChar(u'È')) + QStringLiteral("x");
    platform::exec(
        db(),
        QStringLiteral(
            "INSERT INTO Anagrafica (CodiceVisivo, Cognome, Nome, NumeroBadge) VALUES (1, ?, 'A', '0000'), "
            "(2, ?, 'B', '0000')"),
        {QString(30, QChar(u'è')), lunga.toLower() + QStringLiteral("yz")});
    const qint64 atteso =
        platform::scalar(db(), QStringLiteral("SELECT max(Codice) FROM Anagrafica")).toLongLong();
    // Qt's SQLite driver gives its connection as a QVariant holding a sqlite3 pointer; constData
    // points at that pointer.
    const QVariant handle = db().driver()->handle();
    sqlite3* connessione = *static_cast<sqlite3* const*>(handle.constData());
    int statements = 0;
    // Statement tracing is turned on only around the search and turned off straight after, so the
    // count covers cercaPrimoSocio alone.
    sqlite3_trace_v2(connessione, SQLITE_TRACE_STMT, countStatement, &statements);
    RicercaSocio ricerca;
    // Sets the prefix directly instead of going through interpretaRicerca, so the search gets
    // exactly this text.
    ricerca.prefisso = lunga;
    const auto trovato = cercaPrimoSocio(db(), ricerca);
    sqlite3_trace_v2(connessione, 0, nullptr, nullptr);
    EXPECT_EQ(trovato, atteso);
    EXPECT_EQ(statements, 1);
}

TEST_F(MembersFixture, DeleteRemovesEverythingButTheTransits) {
    seed();
    // Deleting D'Amico must leave only two transits and free badge 0012 from the catalogue.
    eliminaSocio(db(), damico);
    expectOnlyTransitsLeft(damico, 40, 2);
    EXPECT_EQ(catalogue(), (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));
    // The other members keep their rows.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM prepagato")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Pagamenti_1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AbbonamentiClienti")), 2);
}

TEST_F(MembersFixture, NewMemberWritesRowBadgeAndNumberTogether) {
    seed();
    QVariantMap campi{{QStringLiteral("CodiceVisivo"), 42},
                      {QStringLiteral("Cognome"), QStringLiteral("Verdi")},
                      {QStringLiteral("Nome"), QStringLiteral("Anna")},
                      {QStringLiteral("NumeroBadge"), QStringLiteral("0002")}};
    // Badge 0002 belongs to Ègidi, so the save is refused as BadgeAssegnato and no row is added.
    EXPECT_EQ(salvaNuovoSocio(db(), campi).esito, Esito::BadgeAssegnato);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Anagrafica")), 3);

    // The last of the three writes refused: nothing of the other two stays.
    campi[QStringLiteral("NumeroBadge")] = QStringLiteral("0003");
    // The trigger fails any insert into numero_codice, so the third write fails and the first two
    // must be rolled back.
    platform::exec(db(), QStringLiteral("CREATE TRIGGER guasto BEFORE INSERT ON numero_codice "
                                        "BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
    EXPECT_THROW(salvaNuovoSocio(db(), campi), platform::DatabaseError);
    // Rolled back: still three members, badge 0003 not catalogued, and the counter still at 41.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Anagrafica")), 3);
    EXPECT_EQ(catalogue().size(), 3);
    EXPECT_EQ(ultimoCodiceVisivo(db()), 41);
    platform::exec(db(), QStringLiteral("DROP TRIGGER guasto"));

    // With the trigger gone, the same fields save: visible number 42, badge 0003 catalogued and
    // the counter at 42.
    const NuovoSocio nuovo = salvaNuovoSocio(db(), campi);
    ASSERT_EQ(nuovo.esito, Esito::Salvato);
    EXPECT_EQ(nuovo.codiceVisivo, 42);
    EXPECT_EQ(
        value(QStringLiteral("SELECT Cognome FROM Anagrafica WHERE Codice = ?"), {nuovo.codice}).toString(),
        QStringLiteral("Verdi"));
    EXPECT_TRUE(catalogue().contains(QStringLiteral("0003")));
    EXPECT_EQ(ultimoCodiceVisivo(db()), 42);
}

TEST_F(MembersFixture, ANumberAnotherDeskIssuedMeanwhileGivesTheNextOne) {
    seed(); // last number issued: 41
    // Both desks began their new entry on 42; the other saved first.
    const auto nuovo = [](const char* cognome, const char* badge) {
        return QVariantMap{{QStringLiteral("CodiceVisivo"), 42},
                           {QStringLiteral("Cognome"), QLatin1String(cognome)},
                           {QStringLiteral("Nome"), QStringLiteral("Anna")},
                           {QStringLiteral("NumeroBadge"), QLatin1String(badge)}};
    };
    // The first save takes 42; the second also asks for 42, finds it taken and gets 43 instead of
    // failing.
    EXPECT_EQ(salvaNuovoSocio(db(), nuovo("Verdi", "0003")).codiceVisivo, 42);
    const NuovoSocio secondo = salvaNuovoSocio(db(), nuovo("Bianchi", "0004"));
    ASSERT_EQ(secondo.esito, Esito::Salvato);
    EXPECT_EQ(secondo.codiceVisivo, 43);
    EXPECT_EQ(value(QStringLiteral("SELECT CodiceVisivo FROM Anagrafica WHERE Codice = ?"), {secondo.codice})
                  .toInt(),
              43);
    EXPECT_EQ(ultimoCodiceVisivo(db()), 43);
    // The counter's single row follows the number actually given.
    EXPECT_EQ(value(QStringLiteral("SELECT Codice FROM numero_codice")).toInt(), 43);
}

TEST_F(MembersFixture, SameMemberFoundWithoutRegardToCase) {
    seed();
    // Surname and name match in any case, while the birth date must match exactly in stored form;
    // one day off finds nobody.
    EXPECT_EQ(
        cercaSocio(db(), QStringLiteral("d'amico"), QStringLiteral("LUCIA"), QStringLiteral("1990-01-20")),
        damico);
    EXPECT_EQ(
        cercaSocio(db(), QStringLiteral("D'Amico"), QStringLiteral("Lucia"), QStringLiteral("1990-01-21")),
        std::nullopt);
}

} // namespace

TEST_F(MembersFixture, NextVisibleNumberIsAboveTheCounterAndEveryNumberInUse) {
    seed(); // the members' highest visible number and the counter are seeded together
    // After seed this is 41.
    const qint32 highest = value(QStringLiteral("SELECT MAX(CodiceVisivo) FROM Anagrafica")).toInt();
    // ultimoCodiceVisivo gives the larger of the counter and the highest number in use, and a
    // missing counter row counts as behind.
    const struct {
        const char* name;
        const char* counter; // the counter's row; nullptr: no row at all
        qint32 expected;
    } cases[] = {
        {"counter behind", "1", highest},
        {"no counter row", nullptr, highest},
        {"counter ahead", "500", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is cleared for each case so none carries over into the next.
        platform::exec(db(), QStringLiteral("DELETE FROM numero_codice"));
        if (c.counter)
            platform::exec(db(), QStringLiteral("INSERT INTO numero_codice (Codice) VALUES (?)"),
                           {QString::fromLatin1(c.counter).toInt()});
        EXPECT_EQ(ultimoCodiceVisivo(db()), c.expected);
    }
    // With the counter behind, the number proposed is free: the new member is saved.
    platform::exec(db(), QStringLiteral("UPDATE numero_codice SET Codice = 1"));
    // With the counter at 1 the proposal is still 42, above every number in use; badge "0" is no
    // card, so no badge clash can refuse the save.
    const QVariantMap campi{{QStringLiteral("CodiceVisivo"), ultimoCodiceVisivo(db()) + 1},
                            {QStringLiteral("Cognome"), QStringLiteral("Neri")},
                            {QStringLiteral("Nome"), QStringLiteral("Ugo")},
                            {QStringLiteral("NumeroBadge"), QStringLiteral("0")}};
    EXPECT_EQ(salvaNuovoSocio(db(), campi).esito, Esito::Salvato);
}
