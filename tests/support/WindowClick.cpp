#include "WindowClick.h"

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
    const QPoint punto = control->mapTo(finestra, control->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, punto);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, punto);
}

} // namespace testsupport
