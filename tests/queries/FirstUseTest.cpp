// The member search and its list on a fresh install: from the database and folder the program
// makes at its first start, a member and a subscription typed at the desk are found and listed.
#include "FreshInstall.h"
#include "members/FrmSchedeUtenti.h"
#include "platform/ReportControl.h"
#include "queries/Form17.h"

#include <QPrintPreviewDialog>

namespace {

class SearchFirstUse : public FreshInstall {
protected:
    void TearDown() override {
        platform::ReportControl::setPreviewObserver(nullptr);
        FreshInstall::TearDown();
    }
};

} // namespace

TEST_F(SearchFirstUse, TheFirstMemberIsFoundByHerSubscriptionAndListed) {
    start();
    newMember();
    newMonthlyType(QStringLiteral("Sala pesi"), QStringLiteral("40"));
    subscribe(QStringLiteral("Sala pesi"));

    press(card, "CmdTornaASchedeUtenti");
    press(card, "CmdRicercaParametrica");
    QWidget* search = window(queries::Form17::kName);
    ASSERT_NE(search, nullptr);
    choose(search, "Combo1", QStringLiteral("Abbonamento"));
    choose(search, "Combo2", QStringLiteral("Sala pesi"));
    std::vector<QPrintPreviewDialog*> previews;
    platform::ReportControl::setPreviewObserver([&](QPrintPreviewDialog* p) { previews.push_back(p); });
    press(search, "Command1"); // "Lista utenti"
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(previews.front()->isVisible());
    const QString dump = card->Report1().lastDump();
    EXPECT_TRUE(dump.contains(QStringLiteral("Bianchi"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("Iscritti all'abbonamento  Sala pesi"))) << dump.toStdString();
    previews.front()->close();
}
