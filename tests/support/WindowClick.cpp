/*
 * Press and release go to the widget's top-level QWindow rather than to the widget, so Qt routes
 * them to whatever lies under the point. clickOnPlace works out a point in a line edit from its
 * font and caret and clicks through the global-point overload.
 */
#include "WindowClick.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace testsupport {

void clickOnWindow(QWidget* control) {
    QWidget* finestra = control->window();
    QWindow* handle = finestra->windowHandle();
    if (!handle) {
        ADD_FAILURE() << "the control's window is not shown";
        return;
    }
    // The centre is mapped into the top-level window's coordinates, since the events go to that
    // window.
    const QPoint punto = control->mapTo(finestra, control->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, punto);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, punto);
}

void clickOnWindow(QWidget* window, const QPoint& globalPoint) {
    QWindow* handle = window->windowHandle();
    if (!handle) {
        ADD_FAILURE() << "the window is not shown";
        return;
    }
    const QPoint where = window->mapFromGlobal(globalPoint);
    handle->requestActivate();
    QTest::mousePress(handle, Qt::LeftButton, {}, where);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, where);
    // The activation and whatever it passes on arrive over a few rounds of events.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void clickOnPlace(QLineEdit* box, int place) {
    const QString shown = box->displayText();
    const QFontMetrics metrics = box->fontMetrics();
    const int caretX = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    // The caret's x minus the width of the text before the caret gives where the shown text
    // starts, which takes scrolling into account.
    const int textLeft = caretX - metrics.horizontalAdvance(shown.left(box->cursorPosition()));
    // For place 2 of "abc" this is textLeft plus the width of "ab" plus half of "c"; past the end,
    // it is midway between the text's end and the box's width.
    const int x = place < shown.size() ? textLeft + metrics.horizontalAdvance(shown.left(place)) +
                                             metrics.horizontalAdvance(shown.at(place)) / 2
                                       : (textLeft + metrics.horizontalAdvance(shown) + box->width()) / 2;
    const QPoint at(x, box->height() / 2);
    if (!box->rect().contains(at)) {
        ADD_FAILURE() << "the place " << place << " is outside the box";
        return;
    }
    clickOnWindow(box->window(), box->mapToGlobal(at));
}

} // namespace testsupport
