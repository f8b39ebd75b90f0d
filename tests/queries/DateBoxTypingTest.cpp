// Dates typed into the date boxes of the windows the card opens (the period dialog, the search, the
// disabling and the list windows) as the operator types them: keys on the window right after it
// opens on a box, after a click at a box's centre, or after a click on one place of a box, the box
// empty, partly or wholly filled, with the focus or without it.
#include "ListsFixture.h"
#include "WindowClick.h"
#include "WindowKeys.h"
#include "members/CardMenuBar.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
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
    // The window opened from the card's entry (shown by its name when there is none), on the search
    // type that shows its date boxes when one is named.
    platform::Form* open(const char* entry, const char* window, const char* search) {
        if (entry)
            members::eseguiVoceScheda(*card, QLatin1String(entry));
        else
            platform::Forms::show(QLatin1String(window));
        platform::Form* form = platform::Forms::find(QLatin1String(window));
        if (form && search) {
            auto* types = form->control<QComboBox>(QStringLiteral("Combo1"));
            types->setCurrentIndex(types->findText(QLatin1String(search)));
        }
        QCoreApplication::processEvents();
        return form;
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
          {Way::Click, "MaskEdBox2", "31122026", "31/12/2026"}}},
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

TEST_F(DateBoxTypingTest, AClickOnAPlaceOfADateBoxPutsTheCaretWhereTypingShouldGo) {
    // The places the operator clicks on: the month's first digit, the day's second place, and right
    // of the last place.
    constexpr int kMonth = 3, kDay = 1, kPastTheEnd = 10;
    struct Click {
        const char* text; // the box's text before the click; null: as the window opened it
        bool focused;     // the box has the focus already (a first click gave it)
        int place;
        const char* keys;
        const char* shown;
    };
    // Typing overwrites the place clicked; a click on a blank goes back to the first blank, one past a
    // full box to its first place.
    const std::vector<Click> typedFromThePlace = {
        {"13/12/2026", false, kMonth, "11", "13/11/2026"},
        {"13/12/2026", true, kMonth, "11", "13/11/2026"},
        {"__/12/2026", false, kMonth, "11", "__/11/2026"},
        {"__/12/2026", true, kMonth, "11", "__/11/2026"},
        {"__/12/2026", false, kDay, "05", "05/12/2026"},
        {"__/12/2026", true, kDay, "05", "05/12/2026"},
        {"13/12/2026", false, kPastTheEnd, "02", "02/12/2026"},
        {"13/12/2026", true, kPastTheEnd, "02", "02/12/2026"},
    };
    // The list windows' boxes select their whole date on entering, by a click as well: typing replaces
    // it wherever the click was.
    const std::vector<Click> replaced = {
        {nullptr, false, kMonth, "01032024", "01/03/2024"},
        {nullptr, false, kPastTheEnd, "01032024", "01/03/2024"},
    };
    struct Case {
        const char* entry;
        const char* window;
        const char* search;
        const char* box;
        const std::vector<Click>& clicks;
    };
    const Case cases[] = {
        {"mnuFoglioCassa", "Form15", nullptr, "MaskEdBox2", typedFromThePlace},
        {"grafico", "Form15", nullptr, "MaskEdBox2", typedFromThePlace},
        {"CmdRicercaParametrica", "Form17", "Utenti con ingressi nel periodo", "MaskEdBox2",
         typedFromThePlace},
        {"mnuDisabilitanonfreq", "FrmDisabilitaUtenti", nullptr, "MskDataScadenza", typedFromThePlace},
        {"MnuNumAbbonamenti", "FrmNumAbbonamenti", nullptr, "MskedDataFin", replaced},
        {nullptr, "FrmNonattivi", nullptr, "MskedDataRecupero", replaced},
    };
    for (const Case& c : cases) {
        for (const Click& k : c.clicks) {
            SCOPED_TRACE(std::string(c.entry ? c.entry : c.window) + " " + (k.text ? k.text : "as opened") +
                         (k.focused ? " with the focus" : " without the focus") + " clicked on place " +
                         std::to_string(k.place));
            platform::Form* form = open(c.entry, c.window, c.search);
            ASSERT_NE(form, nullptr);
            auto* box = form->control<QLineEdit>(QLatin1String(c.box));
            ASSERT_NE(box, nullptr);
            if (k.text)
                box->setText(QLatin1String(k.text));
            QWindow* handle = form->windowHandle();
            ASSERT_NE(handle, nullptr);
            if (k.focused) {
                clickOnWindow(box);
                ASSERT_TRUE(box->hasFocus());
            } else if (box->hasFocus()) {
                QTest::keyClick(handle, Qt::Key_Backtab, Qt::ShiftModifier);
                ASSERT_FALSE(box->hasFocus());
            }
            testsupport::clickOnPlace(box, k.place);
            ASSERT_TRUE(box->hasFocus());
            typeOnWindow(form, QLatin1String(k.keys));
            EXPECT_EQ(box->displayText().toStdString(), k.shown);
            platform::Forms::unloadAll();
            openCard();
        }
    }
}

} // namespace
