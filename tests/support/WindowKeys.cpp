/*
 * Each character of the text is converted to Latin-1 and clicked as a key on the control's
 * top-level QWindow, so the focus decides which control gets it.
 */
#include "WindowKeys.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace testsupport {

void typeOnWindow(QWidget* control, const QString& text) {
    QWindow* handle = control->window()->windowHandle();
    if (!handle) {
        ADD_FAILURE() << "the control's window is not shown";
        return;
    }
    for (const QChar c : text)
        QTest::keyClick(handle, c.toLatin1());
}

} // namespace testsupport
