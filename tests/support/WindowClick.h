#pragma once
// The operator's click: a press and a release on a top-level window, so the click lands on whatever
// widget lies at that point, as a real mouse's does. A click sent to a named widget reaches it even
// when it is hidden or covered by another.
#include <QPoint>

class QWidget;

namespace testsupport {

// At the control's centre, on the control's own top-level window.
void clickOnWindow(QWidget* control);

// On the given top-level window at a point in screen coordinates, the window activated first as the
// window system does on a click.
void clickOnWindow(QWidget* window, const QPoint& globalPoint);

} // namespace testsupport
