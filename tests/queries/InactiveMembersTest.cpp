// The inactive members (FrmNonattivi): who stopped paying by the reference and recovery dates and
// the minimum typed, the confirmation row by row, the print with its search data, and the removal.
#include "EngineWords.h"
#include "ListsFixture.h"
#include "Reference.h"
#include "queries/FrmNonattivi.h"
#include "queries/SociInattivi.h"

#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

using queries::FrmNonattivi;

// The card is opened first, then FrmNonattivi is shown by name and its report is sent to a PDF
// file in the test's folder.
class InactiveMembersTest : public ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        openCard();
        // The qobject_cast gives null if the shown form is not an FrmNonattivi, and the assertion
        // then stops the setup.
        form = qobject_cast<FrmNonattivi*>(platform::Forms::show(QString::fromLatin1(FrmNonattivi::kName)));
        ASSERT_NE(form, nullptr);
        form->report1().setPdfOutput(path(QStringLiteral("report.pdf")));
    }
    // The register of the table of cases: reference date 1 June 2024, recovery date 1 March 2024.
    void registerOfCases() {
        // Members take visible codes 1 to 9 in this order, and pay() is keyed by those codes, so
        // reordering these calls would attach payments to other members. Nessuno and Annullato
        // carry DataInizioIscrizione, which shows up as their end when they have no valid payment.
        member(QStringLiteral("Nessuno"), QStringLiteral("A"), true,
               {{"DataInizioIscrizione", "2023-01-15"}});
        member(QStringLiteral("Annullato"), QStringLiteral("B"), true,
               {{"DataInizioIscrizione", "2023-02-01"}});
        pay(2, "2024-01-10", "2024-12-31", 100, true, true);
        member(QStringLiteral("Assegno"), QStringLiteral("C"));
        pay(3, "2020-01-10", "2020-02-10", 50, false);
        member(QStringLiteral("FineRif"), QStringLiteral("D"));
        pay(4, "2024-01-10", "2024-06-01", 50);
        member(QStringLiteral("FinePrima"), QStringLiteral("E"));
        pay(5, "2024-01-10", "2024-05-31", 50);
        member(QStringLiteral("Recupero"), QStringLiteral("F"));
        pay(6, "2024-03-02", "2024-05-31", 50);
        member(QStringLiteral("SulRecupero"), QStringLiteral("G"));
        pay(7, "2024-03-01", "2024-05-31", 30);
        member(QStringLiteral("Mezzo"), QStringLiteral("H"));
        pay(8, "2024-01-10", "2024-04-30", 10);
        pay(8, "2024-03-05", "2024-05-31", 15);
        member(QStringLiteral("Staff"), QStringLiteral("I"), false, {{"Is_personale", 1}});
    }
    // Data and inizioperiodo get the same date. A non-cash payment is stored with Assegno set and
    // Contanti cleared.
    void pay(int visible, const char* data, const char* fine, double importo, bool contanti = true,
             bool annullato = false) {
        testsupport::insertRow(main(), QStringLiteral("Pagamenti_1"),
                               {{"Codice", visible},
                                {"Data", data},
                                {"inizioperiodo", data},
                                {"fineperiodo", fine},
                                {"Importo", importo},
                                {"Contanti", contanti ? 1 : 0},
                                {"Assegno", contanti ? 0 : 1},
                                {"Ricevutaannullata", annullato ? 1 : 0}});
    }
    QLineEdit* box(const char* name) const { return form->control<QLineEdit>(QLatin1String(name)); }
    // The focus event is sent straight to the box, so the form's handling of entering a box runs
    // without the window holding real focus.
    void enter(const char* name) const {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(box(name), &in);
    }
    void leave(const char* name) const {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box(name), &out);
    }
    // The box is entered, filled and left. Leaving is what makes the form check or reshape the
    // text, as when "0" becomes "1".
    void type(const char* name, const QString& text) const {
        enter(name);
        box(name)->setText(text);
        leave(name);
    }
    void click(const char* name) const {
        QTest::mouseClick(form->control<QPushButton>(QLatin1String(name)), Qt::LeftButton);
    }
    // An extraction on the cases' dates with the minimum typed.
    void extract(const QString& minimum, int found) {
        type("MskedDataRiferimento", QStringLiteral("01/06/2024"));
        type("MskedDataRecupero", QStringLiteral("01/03/2024"));
        type("TxtImpRateMin", minimum);
        dialogs.expectMessage(QStringLiteral("Individuati %1 soci non attivi").arg(found));
        click("CmdShowDett");
    }
    // sociinattivi as "Cognome end total confirmed", in surname order.
    static QStringList inactive() {
        QStringList out;
        // Rows come in rowid order, so callers that compare whole lists sort them first. Staff's
        // empty end gives the double space in "Staff  0 1".
        QSqlQuery q =
            platform::exec(main(), QString::fromUtf8("SELECT Cognome, \"fineattività\", TotalePagamenti, "
                                                     "\"confermainattività\" FROM sociinattivi "
                                                     "ORDER BY rowid"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString());
        return out;
    }
    // The default condition "1" is true for every row. The table name and condition are pasted in
    // as text, so a quoted name such as IscrizioniAttività needs its quotes from the caller.
    static int count(const QString& table, const QString& where = QStringLiteral("1")) {
        return platform::scalar(main(), QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where))
            .toInt();
    }
    // The register's indexes, with their root pages when `roots`.
    static QStringList indexes(bool roots = false) { return testsupport::indexesOf(main(), roots); }
    QTableView* grid() const { return form->griglia(); }
    // Emitting doubleClicked on column 3, the surname, flips that row's confirmation. Column 6
    // shows the new value.
    void toggleRow(int row) const { Q_EMIT grid()->doubleClicked(grid()->model()->index(row, 3)); }

    FrmNonattivi* form = nullptr;
};

// With a minimum of 1, Mezzo counts 15 after the recovery date and Recupero counts 50, so both are
// active. SulRecupero's payment on the recovery date itself counts 0. FineRif, ending on the
// reference date, is active, and Assegno is never found. Each case extracts again on the same
// register.
TEST_F(InactiveMembersTest, TheRuleByMinimumTyped) {
    registerOfCases();
    struct Case {
        const char* minimum;
        QStringList found;
    };
    const QStringList always{"Annullato 2023-02-01 0 1", "FinePrima 2024-05-31 0 1", "Nessuno 2023-01-15 0 1",
                             "SulRecupero 2024-05-31 0 1", "Staff  0 1"};
    // The expected lists are sorted like the rows read back, because inactive() returns stored
    // order.
    const auto with = [&always](QStringList more) {
        more += always;
        more.sort();
        return more;
    };
    // "0" and "" behave as 1. "25,50" adds Mezzo, whose 15 is below 25.50. "1.500" is one thousand
    // five hundred and adds Recupero's 50 as well.
    const Case cases[] = {
        {"1", with({})},
        {"0", with({})},
        {"", with({})},
        {"25,50", with({"Mezzo 2024-05-31 15 1"})},
        {"1.500", with({"Mezzo 2024-05-31 15 1", "Recupero 2024-05-31 50 1"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        extract(QString::fromUtf8(c.minimum), static_cast<int>(c.found.size()));
        QStringList got = inactive();
        got.sort();
        EXPECT_EQ(got, c.found);
        EXPECT_FALSE(grid()->isHidden());
    }
}

// A comma marks the decimals and a dot the thousands. Anything below one, including empty and
// 0,50, is left as "1", which is 100 cents. For example, "1.500" gives 150000 cents.
TEST_F(InactiveMembersTest, TheMinimumBoxReadsItalianAmountsAndNeverFallsBelowOne) {
    const struct {
        const char* typed;
        const char* left;
        qint64 cents;
    } cases[] = {{"0", "1", 100},          {"", "1", 100}, {"0,50", "1", 100}, {"1.500", "1.500", 150000},
                 {"25,50", "25,50", 2550}, {"1", "1", 100}};
    for (const auto& c : cases) {
        type("TxtImpRateMin", QString::fromUtf8(c.typed));
        EXPECT_EQ(box("TxtImpRateMin")->text(), QString::fromUtf8(c.left)) << c.typed;
        EXPECT_EQ(queries::minimoRecupero(QString::fromUtf8(c.typed)).cents(), c.cents) << c.typed;
    }
    // Typed key by key through the amount filter.
    box("TxtImpRateMin")->clear();
    // Typing key by key goes through the box's filter, which puts in the thousands dot by itself.
    QTest::keyClicks(box("TxtImpRateMin"), QStringLiteral("1500"));
    EXPECT_EQ(box("TxtImpRateMin")->text(), QStringLiteral("1.500"));
}

// A minimum of 1.500 finds the five members always found plus Mezzo and Recupero, which makes 7.
// The first formula carries the dates and the minimum with two decimals. The printed dump must
// match the stored reference text.
TEST_F(InactiveMembersTest, PrintsTheListWithItsSearchData) {
    registerOfCases();
    extract(QStringLiteral("1.500"), 7);
    screenshot(form, QStringLiteral("FrmNonattivi"));
    click("CmdStampaDett");
    EXPECT_EQ(
        form->report1().formula(0),
        QStringLiteral("DATI RICERCA= 'Inizio periodo di osservazione 01/06/2024 Inizio periodo recupero "
                       "01/03/2024 Importo pagamenti minimo 1.500,00'"));
    EXPECT_EQ(form->report1().windowTitle(), QStringLiteral("Soci inattivi"));
    EXPECT_EQ(form->report1().dataFile(0), common::ImpostazioniProgramma.PercorsoDBPrincipale);
    EXPECT_TRUE(matchesReference(form->report1().lastDump(),
                                 referencePath(__FILE__, QStringLiteral("sociinattivi.txt"))));
    keepPdf(QStringLiteral("sociinattivi"));
}

TEST_F(InactiveMembersTest, HeadingsOrderTheGridAndARowToggleIsSavedAtOnce) {
    registerOfCases();
    extract(QStringLiteral("1"), 5);
    const auto column = [this](int c) {
        QStringList out;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            out << grid()->model()->index(r, c).data().toString();
        return out;
    };
    // The grid starts in surname order. Dates are shown day first, Staff has none, and amounts
    // have two decimals.
    EXPECT_EQ(column(3), (QStringList{"Annullato", "FinePrima", "Nessuno", "Staff", "SulRecupero"}));
    EXPECT_EQ(column(1), (QStringList{"01/02/2023", "31/05/2024", "15/01/2023", "", "31/05/2024"}));
    EXPECT_EQ(column(2).first(), QStringLiteral("0,00"));
    // Sorting by the end date puts Staff, with no date, first and SulRecupero last.
    Q_EMIT grid()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(column(3).first(), QStringLiteral("Staff"));
    EXPECT_EQ(column(3).last(), QStringLiteral("SulRecupero"));
    Q_EMIT grid()->horizontalHeader()->sectionClicked(5); // "codice": reopens in the same order
    EXPECT_EQ(column(3).first(), QStringLiteral("Staff"));
    // Row 0 is now Staff. The flip is written to sociinattivi at once, with no save button.
    toggleRow(0);
    EXPECT_EQ(column(6).first(), QStringLiteral("False"));
    EXPECT_EQ(count(QStringLiteral("sociinattivi"),
                    QString::fromUtf8("Cognome = 'Staff' AND \"confermainattività\" = 0")),
              1);
}

// The badges 0001, 0005 and 0009 are those of Nessuno, FinePrima and Staff. The passages are those
// of visible codes 1, 2, 5 and 9. The subscription, enrolment and prepaid rows with code 1 are
// expected to survive the removal.
TEST_F(InactiveMembersTest, RemovesExactlyTheConfirmedMembersAndWhatIsTheirs) {
    registerOfCases();
    testsupport::insertRow(main(), QStringLiteral("catalogo_badge"), {{"Num_Badge", "0001"}});
    testsupport::insertRow(main(), QStringLiteral("catalogo_badge"), {{"Num_Badge", "0005"}});
    testsupport::insertRow(main(), QStringLiteral("catalogo_badge"), {{"Num_Badge", "0009"}});
    for (int visible : {1, 2, 5, 9})
        testsupport::insertRow(main(), QStringLiteral("Transiti"),
                               {{"Codice", visible}, {"Data", "2024-01-01"}});
    testsupport::insertRow(main(), QStringLiteral("AbbonamentiClienti"),
                           {{"CodiceCliente", 1}, {"NomeAbbonamento", "Nuoto"}});
    testsupport::insertRow(main(), QString::fromUtf8("IscrizioniAttività"),
                           {{"IdUtente", 1}, {QString::fromUtf8("NumeroAttività"), 1}});
    testsupport::insertRow(main(), QStringLiteral("prepagato"), {{"CodiceVisivo", 1}, {"Importo", 500}});
    extract(QStringLiteral("1"), 5);
    // Staff (badge 0009) withdrawn by the operator; Nessuno's row loses its member meanwhile.
    Q_EMIT grid()->horizontalHeader()->sectionClicked(1);
    // After sorting by date, row 0 is Staff, whose withdrawal keeps him and his badge. Nessuno is
    // then deleted behind the form's back, and his sociinattivi row stays confirmed.
    toggleRow(0);
    platform::exec(main(), QStringLiteral("DELETE FROM Anagrafica WHERE CodiceVisivo = 1"));
    dialogs.expectMessage(QStringLiteral("Rimuovere i soci inattivi ?"), platform::Answer::Yes);
    click("CmdCancella");
    // Nine members, less Nessuno, less Annullato, FinePrima and SulRecupero, leaves 5. The 8
    // payments lose those of codes 2, 5 and 7, leaving 5. The four passages lose those of codes 1,
    // 2 and 5.
    EXPECT_EQ(count(QStringLiteral("Anagrafica")), 5);
    EXPECT_EQ(count(QStringLiteral("Anagrafica"), QStringLiteral("Cognome = 'Staff'")), 1);
    EXPECT_EQ(count(QStringLiteral("Pagamenti_1"), QStringLiteral("Codice IN (1, 2, 5, 7)")), 0);
    EXPECT_EQ(count(QStringLiteral("Pagamenti_1")), 5);
    EXPECT_EQ(count(QStringLiteral("Transiti")), 1);
    // 0005 gone; 0009 withdrawn; 0001's member was gone, so nothing said which badge was theirs.
    EXPECT_EQ(count(QStringLiteral("catalogo_badge"), QStringLiteral("Num_Badge IN ('0001', '0009')")), 2);
    EXPECT_EQ(count(QStringLiteral("catalogo_badge")), 2);
    EXPECT_EQ(count(QStringLiteral("AbbonamentiClienti")), 1);
    EXPECT_EQ(count(QString::fromUtf8("\"IscrizioniAttività\"")), 1);
    EXPECT_EQ(count(QStringLiteral("prepagato")), 1);
    // The confirmed rows leave sociinattivi. Only Staff's withdrawn row, now with confirmation 0,
    // remains.
    EXPECT_EQ(inactive(), QStringList{"Staff  0 0"});
    // The card reads the register again, from its first member.
    EXPECT_EQ(card->dati().DataAnagrafica().value(QStringLiteral("Cognome")).toString(),
              QStringLiteral("Assegno"));
}

// The removal overwrites what it deletes, even where the engine would leave deleted rows in the
// file's free space: nothing of a removed member stays in the register.
TEST_F(InactiveMembersTest, NothingOfARemovedMemberStaysInTheFile) {
    // With secure_delete off, SQLite could leave deleted rows readable in free pages. The removal
    // must overwrite them all the same.
    platform::exec(main(), QStringLiteral("PRAGMA secure_delete = 0"));
    // The 200 filler members make the file span many pages and give Zanardelli visible code 201,
    // which his payments, passages and sociinattivi row use.
    for (int i = 0; i < 200; ++i)
        member(QStringLiteral("Rossi"), QStringLiteral("Mario"));
    member(QStringLiteral("Zanardelli"), QStringLiteral("Quintilio"));
    for (const char* table : {"Pagamenti_1", "Transiti"})
        for (int i = 0; i < 3; ++i)
            testsupport::insertRow(main(), QString::fromLatin1(table),
                                   {{"Codice", 201}, {"Cognome", "Zanardelli"}, {"Data", "2020-01-10"}});
    testsupport::insertRow(
        main(), QStringLiteral("sociinattivi"),
        {{"Cognome", "Zanardelli"}, {"codice", 201}, {QString::fromUtf8("confermainattività"), 1}});
    // This reads the raw bytes of the database file, so a surname left in a free page still counts
    // as found.
    const auto inFile = [] {
        QFile file(common::ImpostazioniProgramma.PercorsoDBPrincipale);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("Zanardelli");
    };
    ASSERT_TRUE(inFile());
    // One confirmed member is removed. The count of 200 shows that the fillers stay.
    EXPECT_EQ(queries::rimuoviSociInattivi(main()), 1);
    EXPECT_FALSE(inFile());
    EXPECT_EQ(count(QStringLiteral("Anagrafica")), 200);
}

// A removal before any extraction is refused. Entering a date box afterwards hides the grid and
// voids the extraction, so the removal is refused again until a new extraction runs.
TEST_F(InactiveMembersTest, ARemovalWaitsForAFinishedExtraction) {
    registerOfCases();
    dialogs.expectMessage(QStringLiteral("Definire soci inattivi"));
    click("CmdCancella");
    extract(QStringLiteral("1"), 5);
    enter("MskedDataRecupero");
    EXPECT_TRUE(grid()->isHidden());
    dialogs.expectMessage(QStringLiteral("Definire soci inattivi"));
    click("CmdCancella");
    EXPECT_EQ(count(QStringLiteral("Anagrafica")), 9);
    // No: nothing removed.
    dialogs.expectMessage(QStringLiteral("Individuati 5 soci non attivi"));
    click("CmdShowDett");
    // Answering No to the question leaves all 9 members.
    dialogs.expectMessage(QStringLiteral("Rimuovere i soci inattivi ?"), platform::Answer::No);
    click("CmdCancella");
    EXPECT_EQ(count(QStringLiteral("Anagrafica")), 9);
}

// The invalid recovery date is refused as soon as the box is left, and again by the print, which
// then sets no report file. With both dates bad, one message names both, and the grid stays
// hidden.
TEST_F(InactiveMembersTest, ARefusedDateExtractsAndPrintsNothing) {
    dialogs.expectMessage(QStringLiteral("Data inizio periodo recupero non valida"));
    type("MskedDataRecupero", QStringLiteral("32/01/2024"));
    dialogs.expectMessage(QStringLiteral("Data inizio periodo recupero non valida"));
    click("CmdStampaDett");
    EXPECT_TRUE(form->report1().reportFile().isEmpty());
    dialogs.expectMessage(QStringLiteral("Data inizio periodo osservazione non valida"));
    type("MskedDataRiferimento", QStringLiteral("01/01/20"));
    dialogs.expectMessage(
        QStringLiteral("Data inizio periodo osservazione e inizio periodo recupero non valide"));
    click("CmdShowDett");
    EXPECT_TRUE(grid()->isHidden());
}

// An empty register still answers with a count of 0, leaves the wait label at 0 of 0 and enables
// every button again afterwards.
TEST_F(InactiveMembersTest, AnEmptyRegisterFindsNone) {
    dialogs.expectMessage(QStringLiteral("Individuati 0 soci non attivi"));
    click("CmdShowDett");
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_EQ(form->control(QStringLiteral("LblWait"))->property("text").toString(),
              QStringLiteral(" Verifica socio 0 su 0 in corso"));
    for (const char* b : {"CmdShowDett", "CmdStampaDett", "CmdCancella", "CmdFine"})
        EXPECT_TRUE(form->control(QLatin1String(b))->isEnabled()) << b;
}

// A trigger refuses every deletion from Transiti. Members, payments, badges, passages, the 5
// sociinattivi rows, the grid, and the indexes down to their root pages must all match what they
// were before. The integrity check must still pass.
TEST_F(InactiveMembersTest, AFailedRemovalLeavesEveryTableAsItWas) {
    registerOfCases();
    testsupport::insertRow(main(), QStringLiteral("catalogo_badge"), {{"Num_Badge", "0005"}});
    testsupport::insertRow(main(), QStringLiteral("Transiti"), {{"Codice", 5}, {"Data", "2024-01-01"}});
    extract(QStringLiteral("1"), 5);
    const QStringList before = indexes(true);
    // The passages' rows refused once their indexes are set aside.
    platform::exec(main(), QStringLiteral("CREATE TRIGGER guasto BEFORE DELETE ON Transiti "
                                          "BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
    dialogs.expectMessage(QStringLiteral("Rimuovere i soci inattivi ?"), platform::Answer::Yes)
        .expectMessage(QString::fromUtf8("Non è stato possibile completare la rimozione dei soci inattivi.\n"
                                         "Errore 108 Il database ha rifiutato i dati: ") +
                       words::kRefusedData);
    click("CmdCancella");
    EXPECT_EQ(count(QStringLiteral("Anagrafica")), 9);
    EXPECT_EQ(count(QStringLiteral("Pagamenti_1")), 8);
    EXPECT_EQ(count(QStringLiteral("Transiti")), 1);
    EXPECT_EQ(count(QStringLiteral("catalogo_badge")), 1);
    EXPECT_EQ(inactive().size(), 5);
    EXPECT_EQ(grid()->model()->rowCount(), 5);
    EXPECT_EQ(indexes(true), before);
    EXPECT_EQ(platform::scalar(main(), QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
}

// Many members removed (more than a quarter of the register), their passages' and payments' indexes
// are made again from their own definitions, each under its name; a few, and the indexes are kept
// and written as the rows go. Either way, the indexes are whole and find what the tables hold.
TEST_F(InactiveMembersTest, TheRegistersIndexesComeBackAsTheyWere) {
    // Removing 2 of 40 members is below a quarter, so the indexes are kept in place. Removing 20
    // of 40 is half, so they are made again and get new root pages.
    const struct {
        const char* name;
        int removed; // of 40 members
        bool madeAgain;
    } cases[] = {{"a few members", 2, false}, {"half of them", 20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case empties the tables and starts over. Visible codes keep counting up, so they
        // are read back from each inserted member.
        platform::exec(main(), QStringLiteral("DELETE FROM Anagrafica"));
        platform::exec(main(), QStringLiteral("DELETE FROM Transiti"));
        platform::exec(main(), QStringLiteral("DELETE FROM Pagamenti_1"));
        QList<qint64> visibili;
        for (int i = 0; i < 40; ++i) {
            const qint64 codice = member(QStringLiteral("Rossi"), QStringLiteral("Mario"));
            visibili << platform::scalar(
                            main(), QStringLiteral("SELECT CodiceVisivo FROM Anagrafica WHERE Codice = ?"),
                            {codice})
                            .toLongLong();
            for (const char* table : {"Pagamenti_1", "Transiti"})
                for (int j = 0; j < 3; ++j)
                    testsupport::insertRow(main(), QString::fromLatin1(table),
                                           {{"Codice", visibili.back()}, {"Data", "2020-01-10"}});
            // Only the first `removed` members are confirmed in sociinattivi.
            if (i < c.removed)
                testsupport::insertRow(
                    main(), QStringLiteral("sociinattivi"),
                    {{"codice", visibili.back()}, {QString::fromUtf8("confermainattività"), 1}});
        }
        const QStringList before = indexes(true);
        EXPECT_EQ(queries::rimuoviSociInattivi(main()), c.removed);
        QStringList definitions;
        for (const QString& index : before)
            definitions << index.section(QLatin1Char('|'), 0, 2);
        EXPECT_EQ(indexes(), definitions);
        EXPECT_EQ(indexes(true) == before, !c.madeAgain);
        EXPECT_EQ(platform::scalar(main(), QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        for (const char* table : {"Pagamenti_1", "Transiti"}) {
            EXPECT_EQ(count(QString::fromLatin1(table)), 3 * (40 - c.removed));
            const QString byMember =
                QStringLiteral("SELECT count(*) FROM %1 INDEXED BY %1_Codice WHERE Codice = ?")
                    .arg(QString::fromLatin1(table));
            EXPECT_EQ(platform::scalar(main(), byMember, {visibili.front()}).toInt(), 0);
            EXPECT_EQ(platform::scalar(main(), byMember, {visibili.back()}).toInt(), 3);
        }
    }
}

} // namespace
