// The subscribers per day (FrmNumAbbonamenti): the count of the payments covering each day, the
// detail of who paid, the heading orders, the six templates and the date boxes' refusals.
#include "ListsFixture.h"
#include "Reference.h"
#include "members/CardMenuBar.h"
#include "queries/FrmNumAbbonamenti.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

using queries::FrmNumAbbonamenti;
using queries::ListaFrequentatori;

// Fixture that seeds the payments, opens the card, runs its "MnuNumAbbonamenti" item and keeps the
// form that item leaves loaded, with its report sent to a PDF in the test folder.
class SubscribersPerDayTest : public ListsFixture {
protected:
    // The payments go in before the card is opened; if the menu item leaves no form loaded, the
    // ASSERT stops the test before any step can touch a null form.
    void SetUp() override {
        ListsFixture::SetUp();
        // Anna: two payments covering 5-10 March; Bruno's starts the day after Anna's first ends.
        payment(1, "Anna", "Nuoto", "2024-03-01", "2024-03-10");
        payment(1, "Anna", "Sala", "2024-03-05", "2024-03-31");
        payment(2, "Bruno", "Nuoto", "2024-03-11", "2024-03-20");
        // Carla's payment is annulled, so on 10 March the Nuoto count is 1 (Anna's first payment
        // only).
        payment(3, "Carla", "Nuoto", "2024-03-01", "2024-03-31", true);
        // Dario's payment covers the whole year, so every day in 2024 has an Iscrizione row with
        // count 1.
        payment(4, "Dario", "Iscrizione", "2024-01-01", "2024-12-31");
        // Elio's payment has no type and covers 10 March only: on that day the totals show an
        // untyped row with 0, and the detail still lists him.
        payment(5, "Elio", nullptr, "2024-03-10", "2024-03-10");
        // Franco's payment, alone in 2031, is what the 2031 range test finds.
        payment(6, "Franco", "Nuoto", "2031-01-01", "2031-01-31");
        // Gina's single day makes 5 March count 2 for Nuoto (hers and Anna's first).
        payment(7, "Gina", "Nuoto", "2024-03-05", "2024-03-05");
        openCard();
        members::eseguiVoceScheda(*card, QStringLiteral("MnuNumAbbonamenti"));
        form = platform::Forms::find<FrmNumAbbonamenti>(QString::fromLatin1(FrmNumAbbonamenti::kName));
        ASSERT_NE(form, nullptr);
        form->report1().setPdfOutput(path(QStringLiteral("report.pdf")));
    }
    // The type goes in as a null QVariant when none is given, not as an empty string; Nome is
    // always "N", which is why every detail line ends in "| N".
    void payment(int visible, const char* cognome, const char* tipo, const char* inizio, const char* fine,
                 bool annullato = false) {
        testsupport::insertRow(main(), QStringLiteral("Pagamenti_1"),
                               {{"Codice", visible},
                                {"Cognome", cognome},
                                {"Nome", "N"},
                                {"tipo_abbonamento", tipo ? QVariant(QString::fromUtf8(tipo)) : QVariant()},
                                {"inizioperiodo", inizio},
                                {"fineperiodo", fine},
                                {"Ricevutaannullata", annullato ? 1 : 0}});
    }
    QLineEdit* box(const char* name) const { return form->control<QLineEdit>(QLatin1String(name)); }
    // The operator types into the box and leaves it.
    void type(const char* name, const QString& text) const {
        // Entering the box matters: it is what drops the list shown (see
        // PrintingTheListNotShownBuildsItFirst).
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(box(name), &in);
        box(name)->setText(text);
        // Leaving the box is when the date is checked, so a refused date raises its message during
        // type().
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box(name), &out);
    }
    // The start box is filled and left before the end box, each with its own focus in and out.
    void range(const QString& from, const QString& to) const {
        type("MskedDataIn", from);
        type("MskedDataFin", to);
    }
    void click(const char* name) const {
        QTest::mouseClick(form->control<QPushButton>(QLatin1String(name)), Qt::LeftButton);
    }
    // Emits the header signal directly with a logical section index, so hidden model columns count
    // toward the number.
    void heading(const char* grid, int column) const {
        Q_EMIT form->control<QTableView>(QLatin1String(grid))->horizontalHeader()->sectionClicked(column);
    }
    // The grid as shown, one line per row, its visible columns joined by " | ".
    QStringList shown(const char* grid) const {
        const auto* g = form->control<QTableView>(QLatin1String(grid));
        QStringList out;
        for (int r = 0; r < g->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->model()->columnCount(); ++c)
                if (!g->isColumnHidden(c))
                    cells << g->model()->index(r, c).data().toString();
            out << cells.join(QStringLiteral(" | "));
        }
        return out;
    }
    // Counts the rows the last build wrote to frequentatori in the reports database; 0 means
    // nothing was built or the build found nothing.
    static int stored() {
        return platform::scalar(reports(), QStringLiteral("SELECT count(*) FROM frequentatori")).toInt();
    }
    QString printed() const {
        // Backslashes become slashes first, so QFileInfo finds the file name in a Windows-style
        // path as well.
        return QFileInfo(form->report1().reportFile().replace(u'\\', u'/')).fileName();
    }
    // The reference text sits beside this source file under the template's name, and the PDF is
    // kept under the same name.
    void expectReference(const char* name) {
        EXPECT_TRUE(
            matchesReference(form->report1().lastDump(),
                             referencePath(__FILE__, QStringLiteral("%1.txt").arg(QLatin1String(name)))));
        keepPdf(QLatin1String(name));
    }

    FrmNumAbbonamenti* form = nullptr;
};

// The form is application modal, yet the card stays enabled both while it is open and after
// CmdFine unloads it; both boxes start on the fixture's today.
TEST_F(SubscribersPerDayTest, OpensModalFromTheCardWithTodayInBothBoxes) {
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(form->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box("MskedDataIn")->text(), QStringLiteral("15/03/2024"));
    EXPECT_EQ(box("MskedDataFin")->text(), QStringLiteral("15/03/2024"));
    EXPECT_TRUE(form->control(QStringLiteral("DBGrdNumAbb"))->isHidden());
    screenshot(form, QStringLiteral("FrmNumAbbonamenti"));
    click("CmdFine");
    EXPECT_FALSE(platform::Forms::isLoaded(QString::fromLatin1(FrmNumAbbonamenti::kName)));
    EXPECT_TRUE(card->isEnabled());
}

TEST_F(SubscribersPerDayTest, CountsEachPaymentCoveringTheDay) {
    // 10 March: Anna's first ends that day, Bruno's starts the next; Carla's is annulled.
    range(QStringLiteral("10/03/2024"), QStringLiteral("10/03/2024"));
    // Traced for 10 March: Anna's Nuoto and Sala, Dario's Iscrizione and Elio's untyped payment
    // cover the day; Bruno's starts on the 11th, Carla's is annulled and Gina's was on the 5th.
    click("CmdShowNum");
    EXPECT_EQ(shown("DBGrdNumAbb"), (QStringList{"10/03/2024 |  |  | 0", "10/03/2024 | Iscrizione |  | 1",
                                                 "10/03/2024 | Nuoto |  | 1", "10/03/2024 | Sala |  | 1"}));
    EXPECT_FALSE(form->control(QStringLiteral("DBGrdNumAbb"))->isHidden());
    EXPECT_TRUE(form->control(QStringLiteral("LblWait"))->isHidden());
    // Showing the detail replaces the totals grid, which is hidden from then on.
    click("CmdShowDett");
    EXPECT_EQ(shown("DBGrdNumAbbDett"),
              (QStringList{"10/03/2024 |  | Elio | N", "10/03/2024 | Iscrizione | Dario | N",
                           "10/03/2024 | Nuoto | Anna | N", "10/03/2024 | Sala | Anna | N"}));
    EXPECT_TRUE(form->control(QStringLiteral("DBGrdNumAbb"))->isHidden());

    // Nuoto stays at 1 each day: Anna's on the 9th and 10th, then Bruno's on the 11th.
    range(QStringLiteral("09/03/2024"), QStringLiteral("11/03/2024"));
    click("CmdShowNum");
    EXPECT_EQ(
        shown("DBGrdNumAbb").filter(QStringLiteral("Nuoto")),
        (QStringList{"09/03/2024 | Nuoto |  | 1", "10/03/2024 | Nuoto |  | 1", "11/03/2024 | Nuoto |  | 1"}));
    // A first date after the last: an empty list, no message.
    range(QStringLiteral("12/03/2024"), QStringLiteral("11/03/2024"));
    click("CmdShowNum");
    // The table is emptied even though the range is backwards, so no earlier rows remain.
    EXPECT_EQ(stored(), 0);
}

TEST_F(SubscribersPerDayTest, DatesTravelWholeSoARangeIn2031IsCountedRight) {
    range(QStringLiteral("30/12/2030"), QStringLiteral("02/01/2031"));
    click("CmdShowNum");
    // 30 and 31 December get no row at all, since no payment covers them.
    EXPECT_EQ(shown("DBGrdNumAbb"), (QStringList{"01/01/2031 | Nuoto |  | 1", "02/01/2031 | Nuoto |  | 1"}));
}

TEST_F(SubscribersPerDayTest, HeadingsOrderTheListAndChooseTheTemplate) {
    range(QStringLiteral("04/03/2024"), QStringLiteral("05/03/2024"));
    // Days 4-5 March: on the 4th Iscrizione 1 and Nuoto 1; on the 5th Iscrizione 1, Nuoto 2 and
    // Sala 1.
    click("CmdShowNum");
    screenshot(form, QStringLiteral("FrmNumAbbonamenti-totali"));
    // With no heading clicked, the totals print with the "g" template.
    click("CmdStampaNum");
    EXPECT_EQ(printed(), QStringLiteral("abbonatigiornog.rpt"));
    expectReference("abbonatigiornog");
    heading("DBGrdNumAbb", 3);
    const QStringList byNumber = shown("DBGrdNumAbb");
    EXPECT_EQ(byNumber.first(), QStringLiteral("04/03/2024 | Iscrizione |  | 1"));
    EXPECT_EQ(byNumber.last(), QStringLiteral("05/03/2024 | Nuoto |  | 2"));
    // Column 2 changes neither the rows nor the template, which stays on the "n" set by column 3.
    heading("DBGrdNumAbb", 2); // "tipo quota" reopens the list as it is
    EXPECT_EQ(shown("DBGrdNumAbb"), byNumber);
    // Printed at once, without a new build: a payment added meanwhile is not in it.
    payment(8, "Hugo", "Sala", "2024-03-04", "2024-03-04");
    click("CmdStampaNum");
    EXPECT_EQ(printed(), QStringLiteral("abbonatigiornon.rpt"));
    EXPECT_EQ(form->report1().windowTitle(), QStringLiteral("Numero Abbonati"));
    EXPECT_EQ(form->report1().windowState(), 2);
    EXPECT_EQ(form->report1().dataFile(0), common::ImpostazioniProgramma.PercorsoDBReport);
    expectReference("abbonatigiornon");
    heading("DBGrdNumAbb", 1);
    click("CmdStampaNum");
    EXPECT_EQ(printed(), QStringLiteral("abbonatigiornoa.rpt"));
    expectReference("abbonatigiornoa");

    click("CmdShowDett");
    // The "nome" heading changes nothing: the order is still Giorno.
    heading("DBGrdNumAbbDett", 4); // "nome": no order of its own
    EXPECT_EQ(form->ordine(), queries::OrdineFrequentatori::Giorno);
    heading("DBGrdNumAbbDett", 3); // "cognome"
    // Ordered by surname, Anna's 4 March Nuoto comes first.
    EXPECT_EQ(shown("DBGrdNumAbbDett").first(), QStringLiteral("04/03/2024 | Nuoto | Anna | N"));
    click("CmdStampaDett");
    EXPECT_EQ(printed(), QStringLiteral("abbonatigiornodettc.rpt"));
    expectReference("abbonatigiornodettc");
    heading("DBGrdNumAbbDett", 1);
    click("CmdStampaDett");
    EXPECT_EQ(printed(), QStringLiteral("abbonatigiornodetta.rpt"));
    expectReference("abbonatigiornodetta");
}

TEST_F(SubscribersPerDayTest, PrintingTheListNotShownBuildsItFirst) {
    range(QStringLiteral("04/03/2024"), QStringLiteral("05/03/2024"));
    click("CmdShowNum");
    heading("DBGrdNumAbb", 3);
    // The number order clicked on the totals does not carry over: the detail is built and printed
    // with the "g" template.
    click("CmdStampaDett");
    EXPECT_EQ(form->listaMostrata(), ListaFrequentatori::Dettaglio);
    EXPECT_EQ(printed(), QStringLiteral("abbonatigiornodettg.rpt"));
    expectReference("abbonatigiornodettg");
    // Entering a date box drops the list shown: the next print builds again.
    type("MskedDataIn", QStringLiteral("05/03/2024"));
    EXPECT_EQ(form->listaMostrata(), ListaFrequentatori::Nessuna);
    click("CmdStampaDett");
    // After the start is moved to 5 March, the end is still 5 March, so the rebuilt list holds a
    // single day.
    EXPECT_EQ(
        platform::scalar(reports(), QStringLiteral("SELECT count(DISTINCT data) FROM frequentatori")).toInt(),
        1);
}

TEST_F(SubscribersPerDayTest, ARefusedDateBuildsAndPrintsNothing) {
    dialogs.expectMessage(QStringLiteral("Data finale non valida"));
    // The month 13 is refused as the end box is left; each later click then repeats the refusal
    // and builds or prints nothing.
    type("MskedDataFin", QStringLiteral("10/13/2024"));
    dialogs.expectMessage(QStringLiteral("Data fine non valida"));
    click("CmdShowNum");
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(form->control(QStringLiteral("DBGrdNumAbb"))->isHidden());
    dialogs.expectMessage(QStringLiteral("Data fine non valida"));
    click("CmdStampaNum");
    EXPECT_TRUE(form->report1().reportFile().isEmpty());
    // Both refused, then an incomplete year: no date either.
    dialogs.expectMessage(QStringLiteral("Data iniziale non valida"));
    type("MskedDataIn", QStringLiteral("31/02/2024"));
    dialogs.expectMessage(QStringLiteral("Data inizio e fine non valide"));
    // With both boxes refused, a single message names both dates.
    click("CmdShowDett");
    type("MskedDataIn", QStringLiteral("01/03/2024"));
    dialogs.expectMessage(QStringLiteral("Data finale non valida"));
    // A two-digit year is refused just like an impossible date.
    type("MskedDataFin", QStringLiteral("01/03/24"));
    dialogs.expectMessage(QStringLiteral("Data fine non valida"));
    click("CmdShowNum");
    EXPECT_EQ(stored(), 0);
}

} // namespace
