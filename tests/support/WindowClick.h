#pragma once
// The operator's click: a press and a release on the control's top-level window at the control's
// centre, so the click lands on whatever widget lies there, as a real mouse's does. A click sent to
// a named widget reaches it even when it is hidden or covered by another.
class QWidget;

namespace testsupport {

void clickOnWindow(QWidget* control);

} // namespace testsupport
