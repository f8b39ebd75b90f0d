#pragma once
// A click on a top-level window as the window system delivers it: the window is activated, then
// pressed and released at the point given in screen coordinates.
#include <QPoint>

class QWidget;

namespace testsupport {

void clickOnWindow(QWidget* window, const QPoint& globalPoint);

} // namespace testsupport
