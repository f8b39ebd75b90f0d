// The waits inside a handler: the operator's next act is never handled inside one, save in a modal
// window's own loop, and the application object counts how deeply acts nest.
#include "Fixture.h"
#include "WindowClick.h"
#include "platform/OperatorInput.h"

#include <QPushButton>
#include <QWidget>
#include <vector>

namespace {

class WaitsTest : public Fixture {};

QPushButton* button(QWidget* window, const char* caption, int x) {
    auto* b = new QPushButton(QString::fromLatin1(caption), window);
    b->setGeometry(x, 20, 100, 40);
    return b;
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
