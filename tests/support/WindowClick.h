#pragma once
// The operator's click: a press and a release on a top-level window, so the click lands on whatever
// widget lies at that point, as a real mouse's does. A click sent to a named widget reaches it even
// when it is hidden or covered by another.
#include <QPoint>

class QLineEdit;
class QWidget;

namespace testsupport {

// At the control's centre, on the control's own top-level window.
void clickOnWindow(QWidget* control);

// On the given top-level window at a point in screen coordinates, the window activated first as the
// window system does on a click.
void clickOnWindow(QWidget* window, const QPoint& globalPoint);

// On the middle of the box's place `place` (0: the first character shown), or halfway from its last
// place to its right edge when `place` is past it, on the box's own top-level window. The places'
// edges are found from the box's font, from where its caret stands.
void clickOnPlace(QLineEdit* box, int place);

} // namespace testsupport
