#include "OperatorInput.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>

namespace platform {

namespace {

bool isAct(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

int depth = 0;
int deepest = 0;
const void* actModal = nullptr; // the modal window on the screen when the act being handled began

} // namespace

HandledEvent::HandledEvent(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!isAct(type))
        return;
    // The window system hands its input to a window, which passes it on to its control; the tests
    // hand theirs to the control itself.
    if ((receiver && receiver->isWindowType()) || type == QEvent::Shortcut || depth == 0) {
        m_act = true;
        m_outerDepth = depth;
        m_outerModal = actModal;
        const void* modal = QGuiApplication::modalWindow();
        depth = depth > 0 && modal && modal != actModal ? 1 : depth + 1;
        actModal = modal;
        deepest = std::max(deepest, depth);
    }
}

HandledEvent::~HandledEvent() {
    if (m_act) {
        depth = m_outerDepth;
        actModal = m_outerModal;
    }
}

int actNesting() {
    return depth;
}

int deepestActNesting() {
    return deepest;
}

void forgetDeepestActNesting() {
    deepest = depth;
}

} // namespace platform
