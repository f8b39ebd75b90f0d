// The lists a choice of type prints at once: the seven compliance lists over anagrafica_ricerca,
// checked by what they print on a register where today is 15/03/2024 and the grace is 3 days, and
// the payments in suspense.
#include "ListsFixture.h"
#include "Reference.h"
#include "members/CardMenuBar.h"
#include "queries/Form17.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

using queries::Form17;

// Builds a register of nine members, opens the card and from it the search window that every test
// drives through its type list.
class ComplianceListsTest : public ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        // Adds a member named Socio with one subscription from start to end; more carries extra
        // fields for that subscription row.
        const auto one = [this](const char* surname, const char* subscriptionName, const char* start,
                                const char* end, const QVariantMap& more = {}) {
            subscription(member(QString::fromUtf8(surname), QStringLiteral("Socio")),
                         QString::fromUtf8(subscriptionName), QString::fromUtf8(start),
                         QString::fromUtf8(end), more);
        };
        // Alfa ends today and Bruno exactly three days ago, at the edge of the grace; Carlo ends
        // four days ago, one day past it.
        one("Alfa", "Sala-Pesi Mattina", "2024-01-01", "2024-03-15"); // ends today
        one("Bruno", "Sala-Pesi Sera", "2024-01-01", "2024-03-12");   // three days ago
        one("Carlo", "Corso - Yoga", "2024-01-01", "2024-03-11");     // four days ago
        // Dario ends on the same day as Carlo, but his row carries a giornitolleranza of 1 of its
        // own.
        one("Dario", "Nuoto", "2024-01-01", "2024-03-11",
            {{"giornitolleranza", 1}});                    // one more day of its own
        one("Elena", "Nuoto", "2024-03-16", "2024-12-31"); // starts tomorrow
        one("Franco", "Sala-Pesi Mattina", "2024-01-01", "2024-12-31",
            {{"PagamentoIncompleto", 1}, {"ImportoResiduo", 45.5}}); // in debt
        // Gina has no subscription, yet she still yields a row in the lists' work table.
        member(QStringLiteral("Gina"), QStringLiteral("Socio"));     // no subscription
        // Ivo holds a running subscription and an expired one with 20 left unpaid, so he fills two
        // rows of the work table.
        const qint64 ivo = member(QStringLiteral("Ivo"), QStringLiteral("Socio"));
        subscription(ivo, QStringLiteral("Sala-Pesi Sera"), QStringLiteral("2024-01-01"),
                     QStringLiteral("2024-06-30"));
        subscription(ivo, QStringLiteral("Corso - Yoga"), QStringLiteral("2023-09-01"),
                     QStringLiteral("2024-01-31"), {{"PagamentoIncompleto", 1}, {"ImportoResiduo", 20}});
        // The false makes Luca the only disabled member, and so the one that the ChKSoloAbilitati
        // box removes.
        subscription(member(QStringLiteral("Luca"), QStringLiteral("Socio"), false), QStringLiteral("Nuoto"),
                     QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
        openCard();
        members::eseguiVoceScheda(*card, QStringLiteral("CmdRicercaParametrica"));
        // If the card's entry opened no Form17, ASSERT_NE ends SetUp here, and the test body is
        // skipped.
        form = platform::Forms::find<Form17>(QString::fromLatin1(Form17::kName));
        ASSERT_NE(form, nullptr);
    }

    // Only the index is set and no activated signal is sent, so picking the type already shown
    // changes no index; the tests therefore switch between different types.
    void choose(const QString& type) {
        auto* c = form->control<QComboBox>(QStringLiteral("Combo1"));
        c->setCurrentIndex(c->findText(type));
    }
    QString dump() const { return card->Report1().lastDump(); }

    Form17* form = nullptr;
};

// For every immediate list, the print is compared with a text reference named after the list's
// template, so socinoninregola.rpt is checked against socinoninregola.txt.
TEST_F(ComplianceListsTest, EachListPrintsItsRowsAndCounts) {
    for (const queries::ListaImmediata& list : queries::listeImmediate()) {
        SCOPED_TRACE(list.tipo);
        choose(QString::fromUtf8(list.tipo));
        // Lists drawn from the members' archive carry their own type as the title; the others show
        // Archivio clienti.
        const QString expectedTitle =
            list.daArchivioSoci ? QString::fromUtf8(list.tipo) : QStringLiteral("Archivio clienti");
        EXPECT_EQ(card->Report1().windowTitle(), expectedTitle);
        EXPECT_TRUE(card->Report1().formula(0).isEmpty());
        const QString reference =
            QString::fromUtf8(list.modello).replace(QStringLiteral(".rpt"), QStringLiteral(".txt"));
        EXPECT_TRUE(matchesReference(dump(), referencePath(__FILE__, reference)));
        keepPdf(QString::fromUtf8(list.modello));
        // The type list stays free: another list can be chosen at once.
        EXPECT_FALSE(platform::isLocked(form->control(QStringLiteral("Combo1"))));
    }
}

// Both lists leave the same rows in the work table; Gina's row has an empty subscription column
// and Abbonamenti Vari in the third.
TEST_F(ComplianceListsTest, InOrderAndNotInOrderListsReceiveTheSameRows) {
    choose(QStringLiteral("Utenti in regola"));
    const QStringList inOrder = workRows();
    EXPECT_EQ(inOrder.size(), 10); // nine members, Ivo twice, Gina without subscription
    EXPECT_EQ(inOrder.first(), QStringLiteral("Alfa Socio | Sala-Pesi Mattina | Sala-"));
    EXPECT_TRUE(inOrder.contains(QStringLiteral("Gina Socio |  | Abbonamenti Vari")));
    choose(QStringLiteral("Utenti non in regola"));
    EXPECT_EQ(workRows(), inOrder);
}

// With the box ticked before choosing, Luca is gone from the print and the work table of both
// lists, and the ten rows drop to nine.
TEST_F(ComplianceListsTest, TheTickedBoxRemovesADisabledMemberEntirely) {
    form->control<QCheckBox>(QStringLiteral("ChKSoloAbilitati"))->setChecked(true);
    choose(QStringLiteral("Utenti in regola"));
    EXPECT_FALSE(dump().contains(QStringLiteral("Luca")));
    EXPECT_EQ(workRows().filter(QStringLiteral("Luca")), QStringList());
    choose(QStringLiteral("Utenti non in regola"));
    EXPECT_FALSE(dump().contains(QStringLiteral("Luca")));
    EXPECT_EQ(workRows().size(), 9);
}

// Pagamenti in Sospeso prints the same reference with the box off and on, has the main database as
// its first data file, and leaves the rows of the last compliance list untouched.
TEST_F(ComplianceListsTest, PaymentsInSuspenseDoNotReadTheBoxNorTouchTheWorkTable) {
    choose(QStringLiteral("Utenti in regola"));
    const QStringList rows = workRows();
    for (const bool ticked : {false, true}) {
        form->control<QCheckBox>(QStringLiteral("ChKSoloAbilitati"))->setChecked(ticked);
        choose(QStringLiteral("Pagamenti in Sospeso"));
        EXPECT_TRUE(
            matchesReference(dump(), referencePath(__FILE__, QStringLiteral("pagamentiincompleti.txt"))));
        EXPECT_EQ(card->Report1().dataFile(0), common::ImpostazioniProgramma.PercorsoDBPrincipale);
        EXPECT_EQ(workRows(), rows);
        choose(QStringLiteral("Utenti in regola"));
    }
}

// Without the not-in-order template the print fails with a warning naming the path, while the ten
// rows already written to the work table remain.
TEST_F(ComplianceListsTest, AMissingTemplateIsReportedAndTheRowsStay) {
    // If the file was not there to delete, the expected message would never come, so the test
    // stops here.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("socinoninregola.rpt"))));
    dialogs.expectMessage(
        QStringLiteral("Errore nella produzione del report 501 Impossibile aprire il modello di "
                       "report: %1")
            .arg(path(QStringLiteral("socinoninregola.rpt"))));
    choose(QStringLiteral("Utenti non in regola"));
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Attenzione"));
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Exclamation);
    EXPECT_EQ(workRows().size(), 10);
}

} // namespace
