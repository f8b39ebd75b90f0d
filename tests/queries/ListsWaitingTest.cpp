// The housekeeping lists open on many rows, as the operator leaves them, their grids scrolled: while
// they wait, another desk writes both databases at once.
#include "HeldLock.h"
#include "ListsFixture.h"
#include "members/CardMenuBar.h"
#include "queries/FrmNonattivi.h"
#include "queries/FrmNumAbbonamenti.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Two tests fill the main database with 400 rows in one committed transaction and open a
// housekeeping list: inactive members, or subscribers of a day. Each test fills the window's boxes
// through focus events, presses the list button, and checks that 400 rows are listed. It then
// scrolls the grid to row 350. Before and after the scroll, the fixture's databasesWritableAtOnce
// check must pass, so neither listing nor scrolling may leave a lock on either database.
class ListsWaiting : public ListsFixture {
protected:
    // FocusIn goes before setText and FocusOut after it, so a box that reacts on entering or
    // leaving focus sees the same sequence as an operator's entry. Calling setText alone would
    // fire none of those handlers.
    void type(platform::Form* form, const char* name, const QString& text) const {
        auto* box = form->control<QLineEdit>(QLatin1String(name));
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(box, &in);
        box->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
    }
    static void click(platform::Form* form, const char* name) {
        QTest::mouseClick(form->control<QPushButton>(QLatin1String(name)), Qt::LeftButton);
    }
    // The grid scrolled down to the row, as the operator scrolls it.
    static void scrollTo(QTableView* grid, int row) {
        grid->scrollTo(grid->model()->index(row, 0));
        // processEvents lets the view fetch and paint the rows just brought into view. A model
        // that reads lazily would go back to the database at this point.
        QCoreApplication::processEvents();
    }
};

TEST_F(ListsWaiting, ManyInactiveMembersListedHoldNoLock) {
    {
        // The 400 inserts share one transaction that is committed before any window opens. The
        // rows are then visible to every connection, and no write of the test itself is still open
        // when the lock check runs.
        platform::Transaction unità(main());
        // Surnames run from Socio000 to Socio399, zero-padded to three digits so that text order
        // matches numeric order. Row 350 therefore reads Socio350.
        for (int i = 0; i < 400; ++i)
            member(QStringLiteral("Socio%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("N"), true,
                   {{"DataInizioIscrizione", "2023-01-15"}});
        unità.commit();
    }
    openCard();
    auto* form = qobject_cast<queries::FrmNonattivi*>(
        platform::Forms::show(QString::fromLatin1(queries::FrmNonattivi::kName)));
    ASSERT_NE(form, nullptr);
    type(form, "MskedDataRiferimento", QStringLiteral("01/06/2024"));
    type(form, "MskedDataRecupero", QStringLiteral("01/03/2024"));
    type(form, "TxtImpRateMin", QStringLiteral("10"));
    // The count box is expected before the click that extracts the list, so the dialog stub can
    // answer it when it appears.
    dialogs.expectMessage(QStringLiteral("Individuati 400 soci non attivi"));
    click(form, "CmdShowDett");
    EXPECT_TRUE(databasesWritableAtOnce()) << "as listed";
    // This is checked after the first writability check, while the grid already holds all the
    // rows.
    EXPECT_EQ(form->griglia()->model()->rowCount(), 400);
    scrollTo(form->griglia(), 350);
    EXPECT_EQ(form->griglia()->model()->index(350, 3).data().toString(), QStringLiteral("Socio350"));
    EXPECT_TRUE(databasesWritableAtOnce()) << "scrolled";
}

TEST_F(ListsWaiting, ManySubscribersOfADayListedHoldNoLock) {
    {
        platform::Transaction unità(main());
        for (int i = 0; i < 400; ++i)
            testsupport::insertRow(main(), QStringLiteral("Pagamenti_1"),
                                   {{"Codice", i + 1},
                                    {"Cognome", QStringLiteral("Socio%1").arg(i, 3, 10, QLatin1Char('0'))},
                                    {"Nome", "N"},
                                    {"tipo_abbonamento", "Nuoto"},
                                    {"inizioperiodo", "2024-03-01"},
                                    {"fineperiodo", "2024-03-31"},
                                    {"Ricevutaannullata", 0}});
        unità.commit();
    }
    openCard();
    // This list opens through the card's menu item, and the window is then looked up by its name.
    members::eseguiVoceScheda(*card, QStringLiteral("MnuNumAbbonamenti"));
    auto* form = platform::Forms::find<queries::FrmNumAbbonamenti>(
        QString::fromLatin1(queries::FrmNumAbbonamenti::kName));
    ASSERT_NE(form, nullptr);
    // The start and end are the same day. 10/03/2024 lies inside every row's period of 2024-03-01
    // to 2024-03-31, so all 400 rows count.
    type(form, "MskedDataIn", QStringLiteral("10/03/2024"));
    type(form, "MskedDataFin", QStringLiteral("10/03/2024"));
    click(form, "CmdShowDett");
    auto* grid = form->control<QTableView>(QStringLiteral("DBGrdNumAbbDett"));
    EXPECT_TRUE(databasesWritableAtOnce()) << "as listed";
    EXPECT_EQ(grid->model()->rowCount(), 400);
    scrollTo(grid, 350);
    EXPECT_EQ(grid->model()->index(350, 3).data().toString(), QStringLiteral("Socio350"));
    EXPECT_TRUE(databasesWritableAtOnce()) << "scrolled";
}

} // namespace
