// The subscription types' window open on a catalogue of 31 types, as the operator leaves it,
// browsed past its first rows: while it waits, another desk writes both databases at once.
#include "CatalogueFixture.h"
#include "HeldLock.h"
#include "common/Settings.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/Forms.h"
#include "subscriptions/FrmAbbonamenti.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

class FrmAbbonamentiWaiting : public CatalogueFixture {};

TEST_F(FrmAbbonamentiWaiting, ThirtyOneTypesOpenHoldNoLock) {
    common::ImpostazioniProgramma.Foto = folder.path();
    for (int n = 4; n <= 31; ++n)
        addType(QStringLiteral("Tipo %1").arg(n, 2, 10, QLatin1Char('0')));
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM Abbonamenti")), 31);
    auto* card =
        qobject_cast<members::FrmSchedeUtenti*>(platform::Forms::show(QStringLiteral("FrmSchedeUtenti")));
    ASSERT_NE(card, nullptr);
    card->activate();
    card->findChild<QMenuBar*>()->findChild<QAction*>(QStringLiteral("abbonamenti"))->trigger();
    auto* w = platform::Forms::find<subscriptions::FrmAbbonamenti>(
        QLatin1String(subscriptions::FrmAbbonamenti::kName));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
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

} // namespace
