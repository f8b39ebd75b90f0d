#pragma once
// The operator's acts as the program handles them: a key or a mouse button pressed or released, a
// wheel turned, a shortcut. Each should be handled from the event loop, never inside another's
// handler, save in a modal window's own loop, where that window alone takes input. The application
// object marks every event it delivers; kept from it is how deeply acts nest.
#include <QtGlobal>

class QEvent;
class QObject;

namespace platform {

// Marks an event while its handlers run; the application object makes one for every event it
// delivers. An act is an input event delivered to a window by the window system (or straight to a
// control while no act is under way, as the tests' keys and clicks come), or a shortcut; the same
// event passed on from the window to its control is the same act.
class HandledEvent {
public:
    HandledEvent(QObject* receiver, QEvent* event);
    ~HandledEvent();
    HandledEvent(const HandledEvent&) = delete;
    HandledEvent& operator=(const HandledEvent&) = delete;

private:
    bool m_act = false;
    int m_outerDepth = 0;
    const void* m_outerModal = nullptr;
};

// How deeply acts are being handled now: 0 at the event loop, 1 inside an act's handlers, one more
// for an act handled inside another's. An act in a modal window opened since the act around it
// counts 1 again: that window's own loop takes it. The deepest since the start, or since it was
// forgotten.
int actNesting();
int deepestActNesting();
void forgetDeepestActNesting();

} // namespace platform
