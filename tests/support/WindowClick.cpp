#include "WindowClick.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

void clickOnWindow(QWidget* window, const QPoint& globalPoint) {
    QWindow* handle = window->windowHandle();
    const QPoint where = window->mapFromGlobal(globalPoint);
    handle->requestActivate();
    QTest::mousePress(handle, Qt::LeftButton, {}, where);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, where);
    // The activation and whatever it passes on arrive over a few rounds of events.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace testsupport
