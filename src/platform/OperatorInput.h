#pragma once
// The operator's acts as the program handles them: a key or a mouse button pressed or released, a
// wheel turned, a shortcut. Each is handled from the event loop; a wait inside a handler holds the
// acts that come meanwhile (Clock::pause and Clock::processEvents), so acts never nest, save in a
// modal window's own loop, where that window alone takes input. The application object marks every
// event it delivers; kept from it are how deeply acts nest and, for the key being handled, whether it
// waited held while a beep sounded.
#include <QEvent>
#include <QtGlobal>
#include <optional>

class QObject;
class QWindow;

namespace platform {

// Whether an event of `type` is an act of the operator's: a key or a mouse button pressed or
// released, a wheel turned, a shortcut.
bool isOperatorAct(QEvent::Type type);

// A key being handled: the stamp the window system gave it (0: none), its place in the order the keys
// came, and the key whose handlers it came in, if any.
struct KeyInHand {
    const QEvent* event = nullptr;
    quint64 stamp = 0;
    quint64 order = 0;
    const KeyInHand* outer = nullptr;
};

// Marks an event while its handlers run; the application object makes one for every event it
// delivers. An act is an input event delivered to a window by the window system (or straight to a
// control while no act is under way, as the tests' keys and clicks come), or a shortcut; the same
// event passed on from the window to its control is the same act.
class HandledEvent {
public:
    HandledEvent(QObject* receiver, QEvent* event) noexcept;
    ~HandledEvent();
    HandledEvent(const HandledEvent&) = delete;
    HandledEvent& operator=(const HandledEvent&) = delete;

private:
    bool m_act = false;
    bool m_key = false;
    int m_outerDepth = 0;
    const void* m_outerModal = nullptr;
    KeyInHand m_keyInHand;
};

// How deeply acts are being handled now: 0 at the event loop, 1 inside an act's handlers, one more
// for an act handled inside another's. An act in a modal window opened since the act around it
// counts 1 again: that window's own loop takes it. The deepest since the start, or since it was
// forgotten.
int actNesting();
int deepestActNesting();
void forgetDeepestActNesting();

// The acts that come while a wait inside a handler runs the window events (Clock::pause,
// Clock::processEvents, the start's wait window). Each is judged as the window system hands it over,
// against the windows as they are then: one that its control and its window would take (the control
// enabled, the window not behind a modal window, which Qt itself never lets an act reach) is held, in
// its order, and delivered once the handler has returned to an event loop, before any act that comes
// after it; any other is dropped then, as Qt drops an act on a disabled control. A mouse button's
// release, and the double click of its press, go the way its press went. A held act whose window is
// no longer on the screen when its turn comes is dropped. A modal window opened during the wait (a box
// a timer opened meanwhile) takes its acts at once, in its own loop, as it always does.
class HoldingInput {
public:
    HoldingInput() noexcept;
    ~HoldingInput();
    HoldingInput(const HoldingInput&) = delete;
    HoldingInput& operator=(const HoldingInput&) = delete;

private:
    const QWindow* m_outerModal;
};

// Asked by the application object of every event before it delivers it: nullopt to deliver it now
// (after the held acts, when it is an act of the window system's); otherwise a wait held or dropped
// it, and the value is what the delivery returns.
std::optional<bool> actAtWait(QObject* receiver, QEvent* event);

// Whether the control an act is made on, and its window, would take it now (an act of the window
// system's, handed to its window, or a shortcut, handed to its owner). The application object, which
// knows the windows' controls, installs it; without one every act is taken. A held shortcut is asked
// again when its turn comes: nothing else of Qt's stands between it and its command, where a window
// itself turns away a click or a key behind a modal window.
using ActJudge = bool (*)(const QObject* receiver, const QEvent* event);
void setActJudge(ActJudge judge);

// Whether the key being handled was typed before the last beep was over, though it is handled after
// it: it waited, queued, while the beep sounded (a key held down, a badge reader typing fast). Its
// time as the window system stamped it is set against the beep's end on the program's own clock
// through the least delay seen between a key's stamp and its handling, so a key typed after the
// beep is never taken for one typed during it. False for a key without a stamp (made by the program
// or the tests), for the key that set the beep off, and outside a key's handlers.
bool keyTypedDuringBeep();
// The beep's end, as the beep tells it once its sound is over.
void beepOver();

} // namespace platform
