// The activities' catalogue open as the operator leaves it, browsed past its first rows: while it
// waits, another desk writes both databases at once.
#include "ActivitiesFixture.h"
#include "HeldLock.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Forms.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

// Adds nothing to ActivitiesFixture; it only gives these tests their own suite name.
class CatalogueWindowsWaiting : public ActivitiesFixture {};

TEST_F(CatalogueWindowsWaiting, EighteenActivitiesOpenHoldNoLock) {
    gruppo(1, QStringLiteral("Sala"));
    // Two-digit, zero-padded names, so activity 7 is named "A07" and the last one is "A18", which
    // the checks below compare against.
    for (int n = 1; n <= 18; ++n)
        attivita(n, QStringLiteral("A%1").arg(n, 2, 10, QLatin1Char('0')));
    // qobject_cast yields nullptr both when show returns nothing and when it returns another kind
    // of form, so the assertion that follows stops the test in either case.
    auto* scheda =
        qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
    ASSERT_NE(scheda, nullptr);
    scheda->activate();
    scheda->findChild<QMenuBar*>()->findChild<QAction*>(QString::fromUtf8("mnuCreaAttività"))->trigger();
    platform::Form* f = platform::Forms::find(QString::fromUtf8("FrmCreaAttività"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(databasesWritableAtOnce()) << "as it opens";

    // A lambda, so each call rereads the name field and sees whichever row the catalogue is on at
    // that moment.
    const auto nome = [&] { return f->control<QLineEdit>(QString::fromUtf8("TxtNomeAttività"))->text(); };
    // Sixteen clicks, for n from 2 to 17, each one row forward from A01, so the catalogue ends on
    // A17; the checks below hold it there, then on the last row, to see whether both databases
    // stay writable at each stop.
    for (int n = 2; n <= 17; ++n)
        QTest::mouseClick(f->control<QPushButton>(QString::fromUtf8("DataAttivitàSuccessivo")),
                          Qt::LeftButton);
    EXPECT_EQ(nome(), QStringLiteral("A17"));
    EXPECT_TRUE(databasesWritableAtOnce()) << "on the seventeenth";
    QTest::mouseClick(f->control<QPushButton>(QString::fromUtf8("DataAttivitàUltimo")), Qt::LeftButton);
    EXPECT_EQ(nome(), QStringLiteral("A18"));
    EXPECT_TRUE(databasesWritableAtOnce()) << "on the last";
}

} // namespace
