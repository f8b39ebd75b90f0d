// Dates typed into the date boxes of the search and list windows as the operator types them: keys
// on the window right after it opens on a box, or after a click at a box's centre, the box empty or
// already holding a date.
#include "ListsFixture.h"
#include "WindowClick.h"
#include "WindowKeys.h"
#include "members/CardMenuBar.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <vector>

namespace {

using testsupport::clickOnWindow;
using testsupport::typeOnWindow;

class DateBoxTypingTest : public ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        member(QStringLiteral("Rossi"), QStringLiteral("Pia"));
        openCard();
    }
};

TEST_F(DateBoxTypingTest, TypedDigitsFillTheBoxFromItsStart) {
    // How the operator comes into the box before typing.
    enum class Way { WindowOpens, Click };
    struct Step {
        Way way;
        const char* box;
        const char* keys;
        const char* text;
    };
    struct Case {
        const char* entry; // the card's entry; none: shown by its name
        const char* window;
        const char* search; // the search type that shows the boxes
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"CmdRicercaParametrica",
         "Form17",
         "Utenti con ingressi nel periodo",
         {{Way::Click, "MaskEdBox1", "01122026", "01/12/2026"},
          {Way::Click, "MaskEdBox2", "31122026", "31/12/2026"},
          {Way::Click, "MaskEdBox1", "02122026", "02/12/2026"}}},
        {"mnuDisabilitanonfreq",
         "FrmDisabilitaUtenti",
         nullptr,
         {{Way::WindowOpens, "MskDataScadenza", "10052024", "10/05/2024"}}},
        {"mnuDisabilitanonfreq",
         "FrmDisabilitaUtenti",
         nullptr,
         {{Way::Click, "MskDataScadenza", "10052024", "10/05/2024"}}},
        // The list windows select the whole date on entering it: typing replaces it.
        {"MnuNumAbbonamenti",
         "FrmNumAbbonamenti",
         nullptr,
         {{Way::WindowOpens, "MskedDataIn", "01032024", "01/03/2024"},
          {Way::Click, "MskedDataFin", "31032024", "31/03/2024"},
          {Way::Click, "MskedDataIn", "02032024", "02/03/2024"}}},
        {nullptr,
         "FrmNonattivi",
         nullptr,
         {{Way::WindowOpens, "MskedDataRiferimento", "01032024", "01/03/2024"},
          {Way::Click, "MskedDataRecupero", "31032024", "31/03/2024"},
          {Way::Click, "MskedDataRiferimento", "02032024", "02/03/2024"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        if (c.entry)
            members::eseguiVoceScheda(*card, QLatin1String(c.entry));
        else
            platform::Forms::show(QLatin1String(c.window));
        platform::Form* form = platform::Forms::find(QLatin1String(c.window));
        ASSERT_NE(form, nullptr);
        if (c.search) {
            auto* types = form->control<QComboBox>(QStringLiteral("Combo1"));
            types->setCurrentIndex(types->findText(QLatin1String(c.search)));
        }
        QCoreApplication::processEvents();
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.box);
            auto* box = form->control<QLineEdit>(QLatin1String(s.box));
            ASSERT_NE(box, nullptr);
            if (s.way == Way::Click)
                clickOnWindow(box);
            QCoreApplication::processEvents();
            typeOnWindow(form, QLatin1String(s.keys));
            EXPECT_EQ(box->text().toStdString(), s.text);
        }
        platform::Forms::unloadAll();
        openCard();
    }
}

} // namespace
