// The card's lists of the whole register: "Situazione soci", "&Libro Soci" and "Contatti Soci".
#include "HeldRegister.h"
#include "ListsFixture.h"
#include "Reference.h"
#include "WindowFace.h"
#include "members/CardMenuBar.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

class MemberListsTest : public ListsFixture {
protected:
    // Sends a card menu command by the name it is given.
    void run(const char* command) { members::eseguiVoceScheda(*card, QLatin1String(command)); }
    QString dump() const { return card->Report1().lastDump(); }
    // Rossi has three subscriptions; Bianchi has none, which the status list must still show as
    // one row.
    void seed() {
        const qint64 rossi = member(QStringLiteral("Rossi"), QStringLiteral("Anna"), true,
                                    {{"DataNascita", "02/05/1980"},
                                     {"CittaNascita", "Pisa"},
                                     {"Indirizzo", "Via Roma 1"},
                                     {"Citta", "Lucca"},
                                     {"Telefono", "0583 1234"},
                                     {"DataInizioIscrizione", "2023-09-01"}});
        for (const char* name : {"Sala", "Nuoto", "Corso - Yoga"})
            subscription(rossi, QString::fromUtf8(name), QStringLiteral("2024-01-01"),
                         QStringLiteral("2024-12-31"));
        member(QStringLiteral("Bianchi"), QStringLiteral("Ugo"), false,
               {{"Telefono", "333 987"}, {"Indirizzo", "Piazza Verdi 2"}, {"Citta", "Pisa"}});
    }
};

TEST_F(MemberListsTest, TheStatusListGivesOneRowPerSubscriptionAndOneForAMemberWithout) {
    seed();
    openCard();
    run("CmdStampaIscritti");
    // Three rows for Rossi's subscriptions, plus one for Bianchi with an empty subscription
    // column.
    EXPECT_EQ(workRows(), (QStringList{"Rossi Anna | Sala | ", "Rossi Anna | Nuoto | ",
                                       "Rossi Anna | Corso - Yoga | ", "Bianchi Ugo |  | "}));
    EXPECT_EQ(card->Report1().windowTitle(), QStringLiteral("Archivio clienti"));
    EXPECT_EQ(card->Report1().dataFile(0), common::ImpostazioniProgramma.PercorsoDBReport);
    EXPECT_TRUE(card->Report1().formula(0).isEmpty());
    EXPECT_TRUE(matchesReference(dump(), referencePath(__FILE__, QStringLiteral("statosoci.txt"))));
    keepPdf(QStringLiteral("statosoci"));
}

TEST_F(MemberListsTest, TheBookAndTheContactsPrintFromTheMainDatabaseAndMoveTheCardToItsFirstMember) {
    seed();
    openCard();
    struct Case {
        const char* command;
        const char* reference;
    };
    for (const Case& c : {Case{"mnulibrosoci", "soci.txt"}, Case{"mnucontattisoci", "contattisoci.txt"}}) {
        SCOPED_TRACE(c.command);
        // Starting from the last member shows that the command moves the card back to position 0.
        card->dati().DataAnagrafica().moveLast();
        run(c.command);
        EXPECT_EQ(card->dati().DataAnagrafica().position(), 0);
        // Both commands set the same window title, and both read the main database rather than the
        // reports one.
        EXPECT_EQ(card->Report1().windowTitle(), QStringLiteral("Libro Soci"));
        EXPECT_EQ(card->Report1().dataFile(0), common::ImpostazioniProgramma.PercorsoDBPrincipale);
        EXPECT_TRUE(matchesReference(dump(), referencePath(__FILE__, QString::fromUtf8(c.reference))));
        keepPdf(QString::fromUtf8(c.command));
    }
}

TEST_F(MemberListsTest, AnEmptyRegisterPrintsAnEmptyStatusListAndRefusesTheBookAndTheContacts) {
    openCard();
    run("CmdStampaIscritti");
    // The status list still prints, with a zero total, when the register is empty.
    EXPECT_TRUE(dump().contains(QStringLiteral("totals Totale: 0 righe")));
    for (const char* command : {"mnulibrosoci", "mnucontattisoci"}) {
        dialogs.expectMessage(QString::fromUtf8("L'archivio soci è vuoto."));
        // The report file is taken before the run so the test can show that a refused command
        // never loads a template.
        const QString before = card->Report1().reportFile();
        run(command);
        EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Messaggio"));
        EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Information);
        EXPECT_EQ(card->Report1().reportFile(), before);
    }
}

TEST_F(MemberListsTest, TheContactsListPrintsNoTitleLeftByAnotherReport) {
    seed();
    openCard();
    // What a not-in-order list used to leave on the control.
    card->Report1().setFormula(0, QStringLiteral("Titolo = \" Soci non in regola \""));
    run("mnucontattisoci");
    EXPECT_TRUE(card->Report1().formula(0).isEmpty());
    EXPECT_TRUE(dump().startsWith(QStringLiteral("--- page 1\ntitle Contatti soci |")));
}

TEST_F(MemberListsTest, AMissingTemplateIsReportedAndTheRowsStay) {
    seed();
    openCard();
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("statosoci.rpt"))));
    dialogs.expectMessage(
        QStringLiteral("Errore nella produzione del report 501 Impossibile aprire il modello di report: %1")
            .arg(path(QStringLiteral("statosoci.rpt"))));
    run("CmdStampaIscritti");
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
    // All four rows built before the template was found missing stay in the work table.
    EXPECT_EQ(workRows().size(), 4);
}

// Another desk's long write holds the register, in a process of its own, while the card is open. A
// list that reads it is told not printed, once, in the operator's words, and the card is left as it
// was; once the other desk is done the same list prints.
TEST_F(MemberListsTest, AListTheRegisterDoesNotAnswerIsToldOnceAndLeavesTheCardAsItWas) {
    seed();
    openCard();
    struct Case {
        const char* command;
        const char* operation; // as the box names it
    };
    const Case cases[] = {
        {"CmdStampaIscritti", "la preparazione della situazione dei soci"},
        {"mnulibrosoci", "la lettura dell'archivio soci"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        card->dati().DataAnagrafica().moveLast();
        // Both the window's face and the last dump are taken first, so the held run can be shown
        // to change neither.
        const std::vector<std::string> before = windowFace(card);
        const QString printed = dump();
        // The card as it was, nothing printed.
        const auto left = [&] {
            EXPECT_EQ(windowFace(card), before);
            EXPECT_EQ(dump(), printed);
        };
        // The reports' connection reads the register attached to it.
        ASSERT_NO_FATAL_FAILURE(actWhileRegisterHeld(dialogs, {.connections = {main(), reports()},
                                                               .operation = c.operation,
                                                               .act = [&] { run(c.command); },
                                                               .left = left}));
        // Once the hold ends, the same command must print; the new dump differing from the earlier
        // one shows it did.
        run(c.command);
        // Every queued dialog was consumed, so the held run showed its message exactly once.
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_NE(dump(), printed);
    }
}

} // namespace
