/*
 * Tests the registry of named windows and the Form base class: a window built from a factory
 * registered under a name, one instance per name, placed and sized in twips, its controls found by
 * object name. SetUp registers three names, each form writing to its own Counters, so a test reads
 * how often onLoad, onActivate and onUnload ran and can make onQueryUnload refuse. Unloading
 * forgets a window at once and deletes it later; deletePending forces that deletion so a QPointer
 * shows it gone. Further tests cover owners and centring, minimising without a minimise box,
 * clicks on a disabled owner, key hooks and locked controls.
 */
#include "platform/Forms.h"
#include "Fixture.h"
#include "WindowClick.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <array>

using platform::Form;
using platform::Forms;

namespace {

// Per-form tally of the lifecycle hooks; refuseUnload set true makes every asked unload fail.
struct Counters {
    int loads = 0;
    int activations = 0;
    int unloads = 0;
    bool refuseUnload = false;
};

// A window with one line edit, one tick box and one combo, each named so that control() can find
// it.
class TestForm : public Form {
public:
    TestForm(const QString& name, Counters& counters) : Form(name), m_counters(counters) {
        auto* box = new QLineEdit(this);
        box->setObjectName("txtNome");
        // Placed in twips at 15 per pixel: 120, 240, 1500, 300 become 8, 16, 100, 20 pixels.
        platform::placeTwips(box, 120, 240, 1500, 300);
        auto* tick = new QCheckBox("Attivo", this);
        tick->setObjectName("chkAttivo");
        platform::placeTwips(tick, 120, 600, 1500, 300);
        auto* combo = new QComboBox(this);
        combo->setObjectName("cmbTipo");
        combo->addItems({"Annuale", "Mensile", "Settimanale"});
        platform::placeTwips(combo, 120, 960, 1500, 300);
    }

protected:
    void onLoad() override { ++m_counters.loads; }
    void onActivate() override { ++m_counters.activations; }
    // Answers the unload question; Forms::unloadAll does not ask it.
    bool onQueryUnload() override { return !m_counters.refuseUnload; }
    void onUnload() override { ++m_counters.unloads; }

private:
    // Refers to the fixture's counters, which outlive every form, so the test still reads them
    // after the form is deleted.
    Counters& m_counters;
};

// Delivers pending deferred deletions now, so a window already unloaded is destroyed and a
// QPointer to it reads null.
void deletePending() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class FormsTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // Each factory captures the fixture and builds a fresh form bound to that name's counters,
        // one form per name at a time.
        Forms::registerForm("FrmA", [this] { return new TestForm("FrmA", a); });
        Forms::registerForm("FrmB", [this] { return new TestForm("FrmB", b); });
        Forms::registerForm("FrmC", [this] { return new TestForm("FrmC", c); });
    }

    Counters a;
    Counters b;
    Counters c;
};

namespace {

// The owner as the window system sees it: the native window's transient parent, or null while the
// widget has no native window.
QWindow* ownerWindow(const QWidget* w) {
    return w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
}

} // namespace

TEST_F(FormsTest, PlacesTheWindowFromTwipsAndFindsControlsByName) {
    Form* form = Forms::load("FrmA");
    ASSERT_NE(form, nullptr);
    // 1200, 900, 6000, 4500 twips divided by 15 give the 80, 60, 400, 300 pixels checked next.
    form->setTwipsGeometry(1200, 900, 6000, 4500);
    form->show();
    EXPECT_EQ(form->frameGeometry(), QRect(80, 60, 400, 300));
    EXPECT_EQ((std::array{form->leftTwips(), form->topTwips(), form->widthTwips(), form->heightTwips()}),
              (std::array{1200, 900, 6000, 4500}));
    // Moves only: 300, 450 twips become 20, 30 pixels, while the size stays 400 by 300.
    form->moveTwips(300, 450);
    EXPECT_EQ(form->frameGeometry(), QRect(20, 30, 400, 300));
    // Resizes only: 3000 by 1500 twips become 200 by 100 pixels, while the position stays 20, 30.
    form->resizeTwips(3000, 1500);
    EXPECT_EQ(form->frameGeometry(), QRect(20, 30, 200, 100));

    auto* box = form->control<QLineEdit>("txtNome");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->geometry(), QRect(8, 16, 100, 20));
    EXPECT_EQ(form->control("cmbTipo"), form->findChild<QComboBox*>());
    // control<T> needs both the name and the type to match.
    EXPECT_EQ(form->control<QComboBox>("txtNome"), nullptr); // found, but of another kind
    EXPECT_EQ(form->control("lblNessuno"), nullptr);

    platform::setDataField(box, "Cognome");
    EXPECT_EQ(platform::dataField(box), "Cognome");
    // A control never given a data field reports an empty name.
    EXPECT_EQ(platform::dataField(form->control("cmbTipo")), "");
}

TEST_F(FormsTest, OneInstancePerNameLoadedOnce) {
    EXPECT_EQ(Forms::find("FrmA"), nullptr);
    EXPECT_EQ(Forms::load("FrmNessuna"), nullptr);
    // An unknown name loads nothing, and unloading it still reports success.
    EXPECT_TRUE(Forms::unload("FrmNessuna"));

    Form* first = Forms::load("FrmA");
    EXPECT_EQ(Forms::load("FrmA"), first);
    EXPECT_EQ(Forms::find("FrmA"), first);
    // show() of a loaded window returns the same instance and does not run onLoad again.
    EXPECT_EQ(Forms::show("FrmA"), first);
    EXPECT_EQ(a.loads, 1);
    EXPECT_TRUE(first->isVisible());

    Forms::hide("FrmA");
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(Forms::isLoaded("FrmA"));

    const QPointer<Form> watch = first;
    // Unloading runs onUnload and removes the name at once, but the window is deleted only when
    // deletePending runs.
    EXPECT_TRUE(Forms::unload("FrmA"));
    EXPECT_EQ(a.unloads, 1);
    EXPECT_FALSE(Forms::isLoaded("FrmA"));
    deletePending();
    EXPECT_TRUE(watch.isNull());

    // Loading again builds a fresh window and runs onLoad again.
    EXPECT_NE(Forms::show("FrmA"), nullptr);
    // A fresh window runs onLoad again: the count goes from 1 to 2.
    EXPECT_EQ(a.loads, 2);
}

TEST_F(FormsTest, UnloadCanBeRefusedAndTheCloseBoxUnloads) {
    Form* form = Forms::show("FrmA");
    a.refuseUnload = true;
    EXPECT_FALSE(Forms::unload("FrmA"));
    // The close box asks the same question as unload, so while refused the window stays shown and
    // registered.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Forms::find("FrmA"), form);
    EXPECT_EQ(a.unloads, 0);

    a.refuseUnload = false;
    const QPointer<Form> watch = form;
    // Once allowed, close() alone unloads the window, running onUnload.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(a.unloads, 1);
    EXPECT_FALSE(Forms::isLoaded("FrmA"));
    deletePending();
    EXPECT_TRUE(watch.isNull());
}

TEST_F(FormsTest, UnloadAllRunsOnUnloadWithoutAsking) {
    Forms::show("FrmA");
    Forms::load("FrmB");
    a.refuseUnload = true;
    // FrmA refuses any asked unload, yet both windows are unloaded and no active form is left.
    Forms::unloadAll();
    EXPECT_EQ(a.unloads, 1);
    EXPECT_EQ(b.unloads, 1);
    EXPECT_FALSE(Forms::isLoaded("FrmA"));
    EXPECT_EQ(Forms::activeForm(), nullptr);
}

TEST_F(FormsTest, ActivationRunsAtFirstShowAndComingBackFromAnotherWindowOnly) {
    Form* formA = Forms::show("FrmA");
    EXPECT_EQ(a.activations, 1);
    EXPECT_EQ(Forms::activeForm(), formA);

    // One of its own boxes opens and closes: the window comes back without its reaction.
    {
        QDialog box(formA);
        box.show();
        box.activateWindow();
        QCoreApplication::processEvents();
        EXPECT_EQ(Forms::activeForm(), formA);
        box.close();
    }
    formA->activate();
    // Activating the window already active, even twice, runs no hook: the count stays 1.
    formA->activate();
    EXPECT_EQ(a.activations, 1);

    Form* formB = Forms::show("FrmB");
    EXPECT_EQ(b.activations, 1);
    EXPECT_EQ(Forms::activeForm(), formB);
    // Coming back from B counts for A only: 2 for A, still 1 for B.
    formA->activate();
    EXPECT_EQ(a.activations, 2);
    EXPECT_EQ(b.activations, 1);

    // Hidden and shown again by the program counts as a fresh activation.
    Forms::hide("FrmA");
    Forms::show("FrmA");
    EXPECT_EQ(a.activations, 3);
}

TEST_F(FormsTest, AWindowOpensOwnedByTheWindowThatOpenedItCentredUnlessItsCodePlacesIt) {
    Form* formA = Forms::load("FrmA");
    // 1500, 1500, 9000, 6000 twips at 15 per pixel.
    formA->setTwipsGeometry(1500, 1500, 9000, 6000); // 100, 100, 600 x 400 pixels
    formA->show();
    formA->activate();
    EXPECT_EQ(ownerWindow(formA), nullptr); // nothing was open before it

    // Opened from A, its code giving it a size only: over A, centred on it.
    Form* formB = Forms::load("FrmB");
    formB->resizeTwips(3000, 1500);
    Forms::show("FrmB");
    EXPECT_EQ(ownerWindow(formB), formA->windowHandle());
    EXPECT_EQ(platform::windowOwner(formB), formA);
    // 200 by 100 pixels centred on A's 100, 100, 600 by 400: 100 + (600 - 200) / 2 = 300 across
    // and 100 + (400 - 100) / 2 = 250 down.
    EXPECT_EQ(formB->frameGeometry(), QRect(300, 250, 200, 100));

    // Placed by its own code: owned all the same, where the code put it.
    Form* formC = Forms::load("FrmC");
    formC->setTwipsGeometry(0, 0, 1500, 1500);
    // Given its owner and position by its code, the window is owned by A yet not centred.
    formC->setOwner(formA);
    formC->show();
    EXPECT_EQ(ownerWindow(formC), formA->windowHandle());
    EXPECT_EQ(formC->frameGeometry().topLeft(), QPoint(0, 0));
    Forms::unload("FrmC");

    // A shown again while B (which A owns) is active would own its own owner: it stays on its own.
    Forms::hide("FrmA");
    formB->activate();
    Forms::show("FrmA");
    EXPECT_EQ(ownerWindow(formA), nullptr);
    EXPECT_EQ(ownerWindow(formB), formA->windowHandle());
}

TEST_F(FormsTest, AClickOnADisabledOwnerLeavesItsWindowInFrontAndRunsNoActivation) {
    Form* formA = Forms::show("FrmA");
    formA->setEnabled(false);
    Form* formB = Forms::show("FrmB");
    ASSERT_EQ(ownerWindow(formB), formA->windowHandle());
    ASSERT_EQ(QApplication::activeWindow(), formB);

    // The operator clicks on A where B stands; the window system activates A.
    testsupport::clickOnWindow(formA, formB->frameGeometry().center());
    EXPECT_EQ(QApplication::activeWindow(), formB);
    EXPECT_EQ(Forms::activeForm(), formB);
    // Neither count moves: A is not activated while disabled, and B never lost its place.
    EXPECT_EQ(a.activations, 1);
    EXPECT_EQ(b.activations, 1);

    // Enabled again, A is activated as any window is.
    formA->setEnabled(true);
    formA->activate();
    EXPECT_EQ(a.activations, 2);
}

namespace {

// The title bar a window's code asks for when it leaves out the minimise box.
constexpr Qt::WindowFlags kWithoutMinimiseBox = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// Three rounds, so that events posted while handling earlier ones are handled too before the
// checks.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST_F(FormsTest, AWindowWithoutAMinimiseBoxDoesNotStayMinimised) {
    Form* fixed = Forms::load("FrmA");
    fixed->setWindowFlags(kWithoutMinimiseBox);
    fixed->show();
    Form* usual = Forms::show("FrmB"); // the usual title bar, minimise box included
    // Three ways to minimise: the two widget calls and a state set on the native window, as the
    // window system would.
    const struct {
        const char* how;
        void (*minimise)(QWidget*);
    } ways[] = {
        {"showMinimized", [](QWidget* w) { w->showMinimized(); }},
        {"setWindowState", [](QWidget* w) { w->setWindowState(w->windowState() | Qt::WindowMinimized); }},
        {"by the window system", [](QWidget* w) { w->windowHandle()->setWindowStates(Qt::WindowMinimized); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        way.minimise(fixed);
        way.minimise(usual);
        settle();
        EXPECT_FALSE(fixed->isMinimized());
        EXPECT_FALSE(fixed->windowHandle()->windowStates().testFlag(Qt::WindowMinimized));
        EXPECT_TRUE(fixed->isVisible());
        // The usual window shows each way does minimise; it is restored before the next way.
        EXPECT_TRUE(usual->isMinimized());
        usual->showNormal();
        settle();
    }
}

TEST_F(FormsTest, AClickOnADisabledOwnerBringsBackItsMinimisedWindow) {
    // The window system minimises an owned window together with its owner; the owner, without a
    // minimise box, comes back greyed, and a click on it gives back the window in use.
    Form* formA = Forms::load("FrmA");
    formA->setWindowFlags(kWithoutMinimiseBox);
    Forms::show("FrmA");
    formA->setEnabled(false);
    Form* formB = Forms::show("FrmB");
    ASSERT_EQ(ownerWindow(formB), formA->windowHandle());
    // B is minimised first, then its owner A, as the window system minimises them together.
    formB->windowHandle()->setWindowStates(Qt::WindowMinimized);
    formA->windowHandle()->setWindowStates(Qt::WindowMinimized);
    settle();
    // A, lacking a minimise box, refuses to stay minimised; B stays minimised.
    ASSERT_FALSE(formA->isMinimized());
    ASSERT_TRUE(formB->isMinimized());

    testsupport::clickOnWindow(formA, formA->frameGeometry().center());
    EXPECT_FALSE(formB->isMinimized());
    EXPECT_TRUE(formB->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), formB);
    EXPECT_EQ(Forms::activeForm(), formB);
    // B getting back focus it had before counts as no fresh activation: the count stays 1.
    EXPECT_EQ(b.activations, 1);

    // Minimised by its own code, it comes back the same way.
    formB->showMinimized();
    settle();
    testsupport::clickOnWindow(formA, formA->frameGeometry().center());
    EXPECT_FALSE(formB->isMinimized());
    EXPECT_EQ(QApplication::activeWindow(), formB);
}

TEST_F(FormsTest, AnUnloadedOwnerHandsItsWindowsToItsOwnAndNothingIsDeletedTwice) {
    Form* formA = Forms::show("FrmA");
    Form* formB = Forms::show("FrmB");
    const QPointer<Form> formC = Forms::show("FrmC");
    // A stack-allocated window owned by B: if unloading its owner deleted it, its destructor would
    // delete it a second time.
    QWidget loose(nullptr, Qt::Window); // a window not of the registry, as a report preview is
    platform::setWindowOwner(&loose, formB);
    loose.show();
    ASSERT_EQ(ownerWindow(formC), formB->windowHandle());
    ASSERT_EQ(ownerWindow(&loose), formB->windowHandle());

    Forms::unload("FrmB");
    deletePending();
    // B's windows pass to B's own owner, A.
    EXPECT_EQ(ownerWindow(formC), formA->windowHandle());
    EXPECT_EQ(ownerWindow(&loose), formA->windowHandle());

    Forms::unload("FrmA");
    deletePending();
    // A had no owner, so C is left visible and without owner rather than deleted.
    ASSERT_FALSE(formC.isNull()); // an owned window is not deleted with its owner
    EXPECT_TRUE(formC->isVisible());
    EXPECT_EQ(ownerWindow(formC), nullptr);
    EXPECT_EQ(ownerWindow(&loose), nullptr);
}

// The hook gets each typed or pasted character code by reference: setting it to 0 drops the
// character, changing it replaces it.
TEST_F(FormsTest, KeyHookCancelsAndReplacesTypedAndPastedCharacters) {
    Form* form = Forms::show("FrmA");
    auto* box = form->control<QLineEdit>("txtNome");
    std::vector<int> seen;
    // Upper-cases letters, refuses digits.
    platform::setKeyPressHandler(box, [&seen](int& key) {
        seen.push_back(key);
        if (key >= '0' && key <= '9')
            key = 0;
        else if (key >= 'a' && key <= 'z')
            key -= 'a' - 'A';
    });

    // "ab1c d" turns into "ABC D": letters upper-cased, the digit dropped.
    QTest::keyClicks(box, "ab1c d");
    EXPECT_EQ(box->text(), "ABC D");
    QTest::keyClick(box, Qt::Key_Left);   // types nothing: not seen, moves the cursor
    QTest::keyClick(box, Qt::Key_Delete); // types nothing: deletes "D"
    // Left moved the cursor before "D" and Delete removed it, leaving "ABC "; Backspace removes
    // the blank.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), "ABC");
    // Left and Delete type nothing and are not seen; Backspace arrives as 8 and Return as 13.
    EXPECT_EQ(seen, (std::vector<int>{'a', 'b', '1', 'c', ' ', 'd', 8, 13}));

    box->clear();
    QGuiApplication::clipboard()->setText("x9y\nz");
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // The paste goes through the hook: the digit is refused and the line break is gone, leaving
    // "XYZ".
    EXPECT_EQ(box->text(), "XYZ");
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    // Shift+Insert pastes too, appending another "XYZ".
    EXPECT_EQ(box->text(), "XYZXYZ");

    // The context menu's Paste goes the same way.
    box->clear();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(box, &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    // Qt names the standard line edit menu's paste action "edit-paste".
    for (QAction* action : menu->actions())
        if (action->objectName() == "edit-paste")
            paste = action;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    EXPECT_EQ(box->text(), "XYZ");
}

TEST_F(FormsTest, LockedControlsRefuseChangesButKeepFocus) {
    Form* form = Forms::show("FrmA");
    auto* box = form->control<QLineEdit>("txtNome");
    auto* combo = form->control<QComboBox>("cmbTipo");
    auto* tick = form->control<QCheckBox>("chkAttivo");
    box->setText("Rossi");
    // Locks all three kinds of control, each handled in its own way.
    for (QWidget* control : std::initializer_list<QWidget*>{box, combo, tick})
        platform::setLocked(control, true);
    EXPECT_TRUE(platform::isLocked(combo));

    QTest::keyClicks(box, "xy");
    EXPECT_EQ(box->text(), "Rossi");
    box->setFocus();
    // Locked is not disabled: the box still takes focus.
    EXPECT_NE(box->focusPolicy(), Qt::NoFocus);

    QTest::keyClick(combo, Qt::Key_Down);
    QTest::mouseClick(combo, Qt::LeftButton);
    // An angle delta of -120 is one wheel notch down, which would select the next item.
    QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(combo, &wheel);
    EXPECT_EQ(combo->currentIndex(), 0);
    // Neither the click nor the key opened the drop-down list.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QTest::mouseClick(tick, Qt::LeftButton);
    QTest::keyClick(tick, Qt::Key_Space);
    EXPECT_FALSE(tick->isChecked());

    for (QWidget* control : std::initializer_list<QWidget*>{box, combo, tick})
        platform::setLocked(control, false);
    EXPECT_FALSE(platform::isLocked(combo));
    QTest::keyClicks(box, "x");
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::mouseClick(tick, Qt::LeftButton);
    EXPECT_EQ(box->text(), "Rossix");
    // Unlocked, Down moves from item 0 to item 1.
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(tick->isChecked());
}
