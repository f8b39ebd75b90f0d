// The members' card's first use on a fresh install, from the database the program makes at its
// first start: a new member's boxes typed as the operator types them, a click into each box first.
#include "FreshInstall.h"
#include "members/FrmSchedeUtenti.h"

#include <QLineEdit>
#include <QTest>

namespace {

class CardFirstUse : public FreshInstall {};

} // namespace

TEST_F(CardFirstUse, TheFirstMembersBoxesKeepWhatWasTyped) {
    start();
    press(card, "CmdIscrizione");
    const struct {
        const char* box;
        const char* typed;
        const char* field; // nullptr: stored in another form
    } boxes[] = {{"TxtCognome", "Bianchi", "Cognome"},
                 {"TxtNome", "Laura", "Nome"},
                 {"TxtDataNascita", "12/04/1990", nullptr},
                 {"TxtCap", "00100", "Cap"},
                 {"TxtCitta", "Roma", "Citta"},
                 {"TxtCittaNascita", "Roma", "CittaNascita"}};
    for (const auto& b : boxes) {
        auto* box = qobject_cast<QLineEdit*>(in(card, b.box));
        ASSERT_NE(box, nullptr);
        click(box);
        QTest::keyClicks(box, QString::fromUtf8(b.typed));
    }
    press(card, "CmdSalvaNuovo");
    for (const auto& b : boxes) {
        if (!b.field)
            continue;
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM Anagrafica").arg(QLatin1String(b.field))).toString(),
                  QString::fromUtf8(b.typed))
            << b.field;
    }
}
