// The waits inside a handler: the operator's next act is never handled inside one, save in a modal
// window's own loop, and the application object counts how deeply acts nest. On a real X server (an
// Xvfb of the test's own, the desk in a child on the xcb platform, the clicks through XTEST): a click
// made during a wait waits for its end, one on a control greyed meanwhile is dropped, and a modal
// window's wait takes that window's clicks alone.
#include "ChildDesk.h"
#include "Fixture.h"
#include "WindowClick.h"
#include "XServer.h"
#include "platform/Clock.h"
#include "platform/OperatorInput.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <vector>

namespace {

class WaitsTest : public Fixture {};

const char* const kDeskChild = "RIDEVO_ATTESE_BANCO";

QPushButton* button(QWidget* window, const char* caption, int x) {
    auto* b = new QPushButton(QString::fromLatin1(caption), window);
    b->setGeometry(x, 20, 100, 40);
    return b;
}

QString centreOf(QWidget* control) {
    const QPoint centre = control->mapToGlobal(control->rect().center());
    return QStringLiteral("%1 %2").arg(centre.x()).arg(centre.y());
}

// The child: a desk whose "Pausa" pauses, and whose "Eventi" runs the window events, until the test's
// clicks have come from the server, "Spenta" greyed meanwhile; whose
// "Conta" tells how deeply it is handled and whether inside a wait; and whose "Attendi" waits in a
// modal window's loop for that window's "Ok".
void runDesk() {
    platform::setClock(nullptr);
    QWidget desk;
    desk.setWindowTitle(QStringLiteral("Banco"));
    desk.setGeometry(100, 100, 680, 80);
    QWidget modal;
    modal.setWindowTitle(QStringLiteral("Attesa"));
    modal.setWindowModality(Qt::ApplicationModal);
    modal.setGeometry(100, 300, 160, 80);
    QPushButton* ok = button(&modal, "Ok", 30);
    QPushButton* greyed = button(&desk, "Spenta", 570);
    const ButtonReleasesSeen releases;
    bool waiting = false;
    bool okClicked = false;
    bool over = false;
    int counts = 0;
    int greyedRuns = 0;
    // A wait of each kind the clock has, "Spenta" greyed while it lasts.
    const auto waitWith = [&](const char* name, const std::function<void()>& slice) {
        return [&, name, slice] {
            waiting = true;
            greyed->setEnabled(false);
            const int since = releases.count();
            childSays(QLatin1String(name));
            while (!childToldToGoOn())
                slice();
            // The test's two clicks read from the server within the wait (one that leaves them unread,
            // as a wait excluding the operator's input does, goes on after a while all the same).
            releases.await(since, 2, slice, 10000);
            greyed->setEnabled(true);
            waiting = false;
        };
    };
    QObject::connect(button(&desk, "Pausa", 10), &QPushButton::clicked,
                     waitWith("pausa", [] { platform::clock().pause(20); }));
    QObject::connect(button(&desk, "Conta", 150), &QPushButton::clicked, [&] {
        ++counts;
        childSays(
            QStringLiteral("conta %1 %2").arg(platform::actNesting()).arg(waiting ? "in attesa" : "dopo"));
    });
    QObject::connect(ok, &QPushButton::clicked, [&] {
        okClicked = true;
        childSays(QStringLiteral("ok %1").arg(platform::actNesting()));
    });
    QObject::connect(button(&desk, "Attendi", 290), &QPushButton::clicked, [&] {
        modal.show();
        while (!modal.windowHandle()->isExposed())
            platform::processModalWindowEvents();
        childSays(QStringLiteral("attesa ") + centreOf(ok));
        while (!okClicked) {
            platform::processModalWindowEvents();
            QThread::msleep(5);
        }
        modal.hide();
        over = true;
    });
    QObject::connect(button(&desk, "Eventi", 430), &QPushButton::clicked, waitWith("eventi", [] {
                         platform::clock().processEvents();
                         QThread::msleep(5);
                     }));
    QObject::connect(greyed, &QPushButton::clicked, [&] { ++greyedRuns; });
    desk.show();
    desk.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&desk));
    QStringList places;
    for (const char* caption : {"Pausa", "Conta", "Attendi", "Eventi", "Spenta"})
        for (QPushButton* b : desk.findChildren<QPushButton*>())
            if (b->text() == QLatin1String(caption))
                places << centreOf(b);
    childSays(QStringLiteral("pronto ") + places.join(QLatin1Char(' ')));
    EXPECT_TRUE(QTest::qWaitFor([&] { return over; }, 120000));
    // Whatever a wait held has had its turn.
    QTest::qWait(300);
    childSays(QStringLiteral("conte %1 spenta %2").arg(counts).arg(greyedRuns));
}

} // namespace

// An act let into another's handler (what a wait running the operator's input would do) nests: it is
// handled one level deeper. One in a modal window opened by the handler is that window's own loop's,
// handled at the first level again.
TEST_F(WaitsTest, AnActHandledInsideAnotherNestsSaveInAModalWindowsLoop) {
    QWidget desk;
    desk.setGeometry(100, 100, 400, 80);
    QPushButton* outer = button(&desk, "Pausa", 10);
    QPushButton* inner = button(&desk, "Conta", 150);
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.setGeometry(700, 100, 160, 80);
    QPushButton* ok = button(&modal, "Ok", 30);
    desk.show();
    std::vector<int> depths;
    const auto note = [&depths] { depths.push_back(platform::actNesting()); };
    QObject::connect(inner, &QPushButton::clicked, note);
    QObject::connect(ok, &QPushButton::clicked, note);
    QObject::connect(outer, &QPushButton::clicked, [&] {
        note();
        testsupport::clickOnWindow(inner);
        modal.show();
        testsupport::clickOnWindow(ok);
        modal.hide();
    });
    platform::forgetDeepestActNesting();
    testsupport::clickOnWindow(outer);
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(platform::actNesting(), 0);
    EXPECT_EQ(platform::deepestActNesting(), 2);
}

// A shortcut's key pressed during a wait sets the shortcut off then, and the wait holds it for its
// turn; once that comes, a modal window opened meanwhile keeps it from its command, as it keeps the
// window's clicks and keys. Without one, the command runs once the wait is over.
TEST_F(WaitsTest, AShortcutHeldByAWaitRunsOnlyWhereNoModalWindowCameMeanwhile) {
    QWidget desk;
    desk.setGeometry(100, 100, 400, 80);
    auto* refresh = new QAction(&desk);
    refresh->setShortcut(Qt::Key_F5);
    refresh->setShortcutContext(Qt::ApplicationShortcut);
    desk.addAction(refresh);
    int runs = 0;
    QObject::connect(refresh, &QAction::triggered, [&runs] { ++runs; });
    desk.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desk));
    for (const bool modalMeanwhile : {false, true}) {
        SCOPED_TRACE(modalMeanwhile ? "a modal window opened meanwhile" : "no modal window");
        runs = 0;
        {
            const platform::HoldingInput wait;
            QTest::keyClick(desk.windowHandle(), Qt::Key_F5);
            EXPECT_EQ(runs, 0);
        }
        QWidget modal;
        modal.setWindowModality(Qt::ApplicationModal);
        modal.setGeometry(600, 100, 100, 50);
        if (modalMeanwhile)
            modal.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, modalMeanwhile ? 0 : 1);
    }
}

// On a real X server: "Conta" clicked while "Pausa" pauses, or while "Eventi" runs the window events,
// is handled once the wait is over, at the first level; "Spenta", greyed while the wait lasts, is
// clicked then and never runs, though it is enabled again when the wait is over. While "Attendi"
// waits in its modal window's loop, a click on the desk behind goes nowhere (the window system blocks
// it) and the window's "Ok" is taken, at the first level again.
TEST_F(WaitsTest, OnARealXServerAWaitHoldsWhatItsWindowWouldTakeAndAModalWaitTakesItsOwn) {
    if (qEnvironmentVariableIsSet(kDeskChild)) {
        runDesk();
        return;
    }
    const XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "no X server: Xvfb is installed by scripts/deps.sh";
    ChildDesk desk(kDeskChild, QStringLiteral("1"), QStringLiteral("WaitsTest.OnARealXServer*"),
                   [&x](QProcessEnvironment& env) { x.placeChild(env); });
    const QStringList at = desk.line("pronto ", 120000).split(QLatin1Char(' '));
    ASSERT_EQ(at.size(), 11) << "the desk did not come up on the X server";
    const auto click = [&x, &at](int button) {
        return x.operatorDoes({"mousemove", at[1 + 2 * button], at[2 + 2 * button], "click", "1"});
    };
    enum { Pausa, Conta, Attendi, Eventi, Spenta };

    for (const auto& [wait, said] : {std::pair{Pausa, "pausa"}, std::pair{Eventi, "eventi"}}) {
        SCOPED_TRACE(said);
        ASSERT_TRUE(click(wait)) << "xdotool is installed by scripts/deps.sh";
        ASSERT_TRUE(desk.wrote(said, 120000));
        ASSERT_TRUE(click(Conta));
        ASSERT_TRUE(click(Spenta));
        desk.goOn();
        EXPECT_EQ(desk.line("conta ", 120000).toStdString(), "conta 1 dopo");
    }

    ASSERT_TRUE(click(Attendi));
    const QStringList ok = desk.line("attesa ", 120000).split(QLatin1Char(' '));
    ASSERT_EQ(ok.size(), 3);
    ASSERT_TRUE(click(Conta)); // behind the modal window
    ASSERT_TRUE(x.operatorDoes({"mousemove", ok[1], ok[2], "click", "1"}));
    EXPECT_EQ(desk.line("ok ", 120000).toStdString(), "ok 1");
    EXPECT_EQ(desk.line("conte ", 120000).toStdString(), "conte 2 spenta 0");
    EXPECT_FALSE(desk.endedBySignal());
}
