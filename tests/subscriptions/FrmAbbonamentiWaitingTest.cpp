// The subscription types' window open on a catalogue of 31 types, as the operator leaves it,
// browsed past its first rows: while it waits, another desk writes both databases at once.
#include "CatalogueFixture.h"
#include "HeldLock.h"
#include "WindowFace.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/BusyWait.h"
#include "platform/Forms.h"
#include "subscriptions/FrmAbbonamenti.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

class FrmAbbonamentiWaiting : public CatalogueFixture {
protected:
    // The catalogue grown to 31 types, the card shown and its "&Abbonamenti" open.
    void open() {
        common::ImpostazioniProgramma.Foto = folder.path();
        for (int n = 4; n <= 31; ++n)
            addType(QStringLiteral("Tipo %1").arg(n, 2, 10, QLatin1Char('0')));
        ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM Abbonamenti")), 31);
        card =
            qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
        ASSERT_NE(card, nullptr);
        card->activate();
        card->findChild<QMenuBar*>()->findChild<QAction*>(QStringLiteral("abbonamenti"))->trigger();
        w = window();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
    }
    static subscriptions::FrmAbbonamenti* window() {
        return platform::Forms::find<subscriptions::FrmAbbonamenti>(
            QLatin1String(subscriptions::FrmAbbonamenti::kName));
    }

    members::FrmSchedeUtenti* card = nullptr;
    subscriptions::FrmAbbonamenti* w = nullptr;
};

TEST_F(FrmAbbonamentiWaiting, ThirtyOneTypesOpenHoldNoLock) {
    open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(databasesWritableAtOnce()) << "as it opens";

    // In the order of their names: "Età libera", "Nuoto rate", "Sauna", then "Tipo 04" to "Tipo 31".
    for (int n = 1; n <= 20; ++n)
        QTest::mouseClick(w->control<QPushButton>(QStringLiteral("DataAbbonamentiSuccessivo")),
                          Qt::LeftButton);
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("Tipo 21"));
    EXPECT_TRUE(databasesWritableAtOnce()) << "on the twenty-first";
    QTest::mouseClick(w->control<QPushButton>(QStringLiteral("DataAbbonamentiUltimo")), Qt::LeftButton);
    EXPECT_EQ(w->control<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("Tipo 31"));
    EXPECT_TRUE(databasesWritableAtOnce()) << "on the last";
}

// A move to a type not read yet, while another desk holds the register: the window cannot show the
// type the control now stands on and closes, told once; the card keeps the lists it read rather than
// failing again at their reread, a second box for the same failure.
TEST_F(FrmAbbonamentiWaiting, AMoveTheRegisterDoesNotAnswerClosesTheWindowWithOneBox) {
    open();
    ASSERT_NE(w, nullptr);
    auto* nomi = card->findChild<QComboBox*>(QStringLiteral("CmbNomeAbbonamento"));
    ASSERT_EQ(nomi->count(), 31);
    for (int n = 1; n <= 20; ++n)
        QTest::mouseClick(w->control<QPushButton>(QStringLiteral("DataAbbonamentiSuccessivo")),
                          Qt::LeftButton);
    platform::waitWhenBusy(db(), 100); // the program's 5 s, shortened
    HeldLock lock(db().databaseName(), HeldLock::Exclusive);
    ASSERT_TRUE(lock.held());
    const size_t told = dialogs.messages().size();
    // The box's own events run while it is open, as a real box's would.
    dialogs.expectAnyMessage().whileOpen([] { QCoreApplication::processEvents(); });
    QTest::mouseClick(w->control<QPushButton>(QStringLiteral("DataAbbonamentiUltimo")), Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(dialogs.messages().size(), told + 1);
    EXPECT_TRUE(toldBusy(dialogs.messages().back(), QStringLiteral("la lettura dell'abbonamento")));
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(card->isEnabled());
    EXPECT_EQ(nomi->count(), 31);
    EXPECT_TRUE(lock.release()); // held by the other process all along
}

} // namespace
