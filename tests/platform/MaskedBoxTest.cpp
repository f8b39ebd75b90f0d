// The masked box as the operator types into it: where the caret stands on entering it by Tab, after
// a click in it, and back from another window.
#include "platform/MaskedBox.h"
#include "Fixture.h"
#include "WindowClick.h"
#include "WindowKeys.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

using platform::MaskedBox;
using testsupport::typeOnWindow;

namespace {

class MaskedBoxTest : public Fixture {
protected:
    // A window with a plain box, where the focus starts, and the masked box after it.
    MaskedBox* show(const char* mask, const char* text,
                    MaskedBox::Entry entry = MaskedBox::Entry::FirstBlank) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        auto* before = new QLineEdit(window.get());
        auto* box = new MaskedBox(QLatin1String(mask), window.get(), entry);
        box->setText(QLatin1String(text));
        layout->addWidget(before);
        layout->addWidget(box);
        window->show();
        window->activateWindow();
        before->setFocus();
        QApplication::processEvents();
        return box;
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(MaskedBoxTest, TabPutsTheCaretWhereTypingGoesOn) {
    struct Case {
        const char* mask;
        const char* text;
        MaskedBox::Entry entry;
        const char* keys;
        const char* typed;
    };
    const Case cases[] = {
        // At the first blank; every place filled, at the first place.
        {"99/99/9999;_", "01/1", MaskedBox::Entry::FirstBlank, "22026", "01/12/2026"},
        {"99/99/9999;_", "01/12/2026", MaskedBox::Entry::FirstBlank, "02", "02/12/2026"},
        // The time mask's blank is a space.
        {"00:00", "08:", MaskedBox::Entry::FirstBlank, "30", "08:30"},
        {"99/99/9999;_", "01/1", MaskedBox::Entry::SelectAll, "2", "2//"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.text);
        MaskedBox* box = show(c.mask, c.text, c.entry);
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        ASSERT_TRUE(box->hasFocus());
        typeOnWindow(window.get(), QLatin1String(c.keys));
        EXPECT_EQ(box->text().toStdString(), c.typed);
    }
}

TEST_F(MaskedBoxTest, AClickInTheBoxLeavesTheCaretOnAFilledPlaceOrTakesItToTheFirstBlank) {
    struct Case {
        const char* text;
        int clicked;
        const char* keys;
        const char* typed;
    };
    const Case cases[] = {
        {"01/12/2026", 3, "0", "01/02/2026"},
        {"01/1", 1, "5", "05/1/"},
        {"01/1", 8, "2", "01/12/"},
        // A separator stands for the place after it, or for the first blank when that is blank.
        {"01/12/2026", 2, "0", "01/02/2026"},
        {"01/1", 5, "2", "01/12/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" at ") + std::to_string(c.clicked));
        MaskedBox* box = show("99/99/9999;_", c.text);
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        testsupport::clickOnPlace(box, c.clicked);
        typeOnWindow(window.get(), QLatin1String(c.keys));
        EXPECT_EQ(box->text().toStdString(), c.typed);
    }
}

TEST_F(MaskedBoxTest, BackFromAnotherWindowTheCaretStaysWhereItWas) {
    MaskedBox* box = show("99/99/9999;_", "01/12/2026");
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    testsupport::clickOnPlace(box, 3);
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_FALSE(window->isActiveWindow());
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    typeOnWindow(window.get(), QStringLiteral("5"));
    EXPECT_EQ(box->text().toStdString(), "01/52/2026");
}

} // namespace
