#pragma once
// The operator's typing: keys pressed and released on a top-level window, so they reach whichever
// control of it has the focus, as a real keyboard's do.
#include <QString>

class QWidget;

namespace testsupport {

// Each character of `text` (digits, letters, punctuation) as a key on the control's own top-level
// window.
void typeOnWindow(QWidget* control, const QString& text);

} // namespace testsupport
