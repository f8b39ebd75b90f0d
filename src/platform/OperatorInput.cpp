#include "OperatorInput.h"

#include "Boundary.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace platform {

namespace {

// Microseconds on the program's monotonic clock.
qint64 nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int depth = 0;
int deepest = 0;
const void* actModal = nullptr; // the modal window on the screen when the act being handled began

// The innermost key being handled, and how many keys came.
const KeyInHand* keyInHand = nullptr;
quint64 keysCome = 0;

// A stamp counts milliseconds from an origin of the window system's own. A key stamped s and handled
// at h on the program's clock was typed h - s or less after that origin: the least such delay seen
// sets a stamp against the program's clock without ever placing a key earlier than it was typed. It
// grows by a millisecond a second since it was seen, so that a window system's clock a little slower
// than the program's never places a key too early either; a delay much longer than it, a minute, is
// a window system that started its stamps again (they wrap after 49 days), and is taken as it is.
constexpr qint64 kStampsStartedAgainUs = 60'000'000;
constexpr quint64 kLargestStamp = quint64(1) << 40;
bool delaySeen = false;
qint64 leastDelayUs = 0;
qint64 leastDelaySeenAtUs = 0;

qint64 leastDelay(qint64 now) {
    return leastDelayUs + (now - leastDelaySeenAtUs) / 1000;
}

void seeStamp(quint64 stamp, qint64 now) {
    if (stamp == 0 || stamp > kLargestStamp)
        return;
    const qint64 delay = now - static_cast<qint64>(stamp) * 1000;
    if (delaySeen && delay >= leastDelay(now) && delay <= leastDelay(now) + kStampsStartedAgainUs)
        return;
    delaySeen = true;
    leastDelayUs = delay;
    leastDelaySeenAtUs = now;
}

// The last beep's end on the program's clock, and the place of the key in hand then (or of the last
// key come, when none was).
bool beepHeard = false;
qint64 beepOverUs = 0;
quint64 beepKeyOrder = 0;

// The waits holding the operator's acts now, the acts held, in their order, and whether their
// delivery is asked of the event loop.
int holding = 0;
// The modal window on the screen when the innermost wait began: one opened since has a loop of its
// own (a box a timer opened meanwhile), whose acts are that window's to take at once.
const QWindow* modalAtHold = nullptr;
// The QEvent part of an act as the window system made it (its type, and that the window system made
// it); Qt's own copy, made for an act made again.
class AsItCame : public QEvent {
public:
    explicit AsItCame(const QEvent& event) : QEvent(event) {}
};

// An act made again for its delivery, as the window system made it.
template <class Event> class MadeAgain : public Event {
public:
    template <class... Args>
    explicit MadeAgain(const AsItCame& asItCame, Args&&... args) : Event(std::forward<Args>(args)...) {
        QEvent::operator=(asItCame);
    }
};

// How an act held is made again when its turn comes: a key or a shortcut as Qt copies it; a mouse
// button or a wheel from its values then, since Qt goes on changing its record of the pointer's
// point, which its copy would share, with the next acts of the same pointer.
std::function<std::unique_ptr<QEvent>()> againOf(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* e = static_cast<const QMouseEvent*>(event);
        return [came = std::make_shared<AsItCame>(*e), position = e->position(), scene = e->scenePosition(),
                global = e->globalPosition(), button = e->button(), buttons = e->buttons(),
                modifiers = e->modifiers(), device = e->pointingDevice(),
                stamp = e->timestamp()]() -> std::unique_ptr<QEvent> {
            auto again = std::make_unique<MadeAgain<QMouseEvent>>(*came, came->type(), position, scene,
                                                                  global, button, buttons, modifiers, device);
            again->setTimestamp(stamp);
            return again;
        };
    }
    case QEvent::Wheel: {
        const auto* e = static_cast<const QWheelEvent*>(event);
        return [came = std::make_shared<AsItCame>(*e), position = e->position(), global = e->globalPosition(),
                pixels = e->pixelDelta(), angle = e->angleDelta(), buttons = e->buttons(),
                modifiers = e->modifiers(), phase = e->phase(), inverted = e->inverted(),
                device = e->pointingDevice(), stamp = e->timestamp()]() -> std::unique_ptr<QEvent> {
            auto again = std::make_unique<MadeAgain<QWheelEvent>>(*came, position, global, pixels, angle,
                                                                  buttons, modifiers, phase, inverted,
                                                                  Qt::MouseEventNotSynthesized, device);
            again->setTimestamp(stamp);
            return again;
        };
    }
    default:
        return [copy = std::shared_ptr<QEvent>(event->clone())] {
            return std::unique_ptr<QEvent>(copy->clone());
        };
    }
}

struct HeldAct {
    QPointer<QObject> receiver;
    std::function<std::unique_ptr<QEvent>()> again;
};
std::deque<HeldAct> held;
bool deliveryAsked = false;
ActJudge judge = nullptr;
// The mouse buttons whose press a wait dropped: their release and double click go the same way.
Qt::MouseButtons pressesDropped;
// The held act being delivered now, and whether one is.
const QEvent* actDelivered = nullptr;

// Whether `event` is an act the window system hands over now: an input event given to a window (the
// window system's own, which Qt marks spontaneous), or a shortcut its key set off.
bool windowSystemAct(const QObject* receiver, const QEvent* event) {
    if (!isOperatorAct(event->type()))
        return false;
    if (event->type() == QEvent::Shortcut)
        return true;
    return event->spontaneous() && receiver && receiver->isWindowType();
}

// Whether the window of a held act is on the screen still: an act on a window that has gone cannot be
// taken by it.
bool stillShown(const QObject* receiver) {
    if (receiver->isWindowType())
        return static_cast<const QWindow*>(receiver)->isVisible();
    return true;
}

void askDelivery();

// Delivers the held acts, oldest first, unless a wait is running the window events: each is taken off
// before its delivery, so that a nested event loop of its handler goes on with the next.
void deliverHeld() {
    if (holding > 0)
        return;
    while (!held.empty() && holding == 0) {
        HeldAct act = std::move(held.front());
        held.pop_front();
        if (!act.receiver || !stillShown(act.receiver))
            continue;
        const std::unique_ptr<QEvent> event = act.again();
        if (event->type() == QEvent::Shortcut && judge && !judge(act.receiver, event.get()))
            continue;
        const QEvent* outer = actDelivered;
        actDelivered = event.get();
        QCoreApplication::instance()->notify(act.receiver, event.get());
        actDelivered = outer;
    }
    if (!held.empty())
        askDelivery();
}

void askDelivery() {
    if (deliveryAsked || held.empty() || !QCoreApplication::instance())
        return;
    deliveryAsked = true;
    invokeGuarded(
        QCoreApplication::instance(),
        [] {
            deliveryAsked = false;
            deliverHeld();
        },
        Qt::QueuedConnection);
}

// Whether the window system's act, come while a wait runs, would be taken now: a release or a double
// click as its press was.
bool takenAtWait(const QObject* receiver, const QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
        const Qt::MouseButton button = static_cast<const QMouseEvent*>(event)->button();
        if (pressesDropped.testFlag(button)) {
            if (type == QEvent::MouseButtonRelease)
                pressesDropped.setFlag(button, false);
            return false;
        }
        return true;
    }
    const bool taken = !judge || judge(receiver, event);
    if (type == QEvent::MouseButtonPress)
        pressesDropped.setFlag(static_cast<const QMouseEvent*>(event)->button(), !taken);
    return taken;
}

} // namespace

HoldingInput::HoldingInput() noexcept : m_outerModal(modalAtHold) {
    ++holding;
    modalAtHold = QGuiApplication::modalWindow();
}

HoldingInput::~HoldingInput() {
    modalAtHold = m_outerModal;
    if (--holding == 0)
        askDelivery();
}

void setActJudge(ActJudge j) {
    judge = j;
}

std::optional<bool> actAtWait(QObject* receiver, QEvent* event) {
    if (event == actDelivered || !windowSystemAct(receiver, event))
        return std::nullopt;
    if (holding == 0) {
        // An act after the held ones: they go first.
        if (!held.empty())
            deliverHeld();
        return std::nullopt;
    }
    if (const QWindow* modal = QGuiApplication::modalWindow(); modal && modal != modalAtHold)
        return std::nullopt;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        seeStamp(static_cast<const QKeyEvent*>(event)->timestamp(), nowUs());
    if (!takenAtWait(receiver, event)) {
        event->ignore();
        return false;
    }
    held.push_back({receiver, againOf(event)});
    event->accept();
    return true;
}

bool isOperatorAct(QEvent::Type type) {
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

HandledEvent::HandledEvent(QObject* receiver, QEvent* event) noexcept {
    const QEvent::Type type = event->type();
    if (!isOperatorAct(type))
        return;
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    const quint64 stamp = key ? static_cast<const QKeyEvent*>(event)->timestamp() : 0;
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
        seeStamp(stamp, nowUs());
    }
    if (type == QEvent::KeyPress) {
        m_key = true;
        const bool passedOn = keyInHand && keyInHand->event == event;
        m_keyInHand = {event, stamp, passedOn ? keyInHand->order : ++keysCome, keyInHand};
        keyInHand = &m_keyInHand;
    }
}

HandledEvent::~HandledEvent() {
    if (m_key)
        keyInHand = m_keyInHand.outer;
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

bool keyTypedDuringBeep() {
    if (!keyInHand || !beepHeard || !delaySeen)
        return false;
    const KeyInHand& key = *keyInHand;
    if (key.stamp == 0 || key.stamp > kLargestStamp || key.order <= beepKeyOrder)
        return false;
    // The latest the key can have been typed on the program's clock: the stamp counts whole
    // milliseconds.
    const qint64 typedBy = (static_cast<qint64>(key.stamp) + 1) * 1000 + leastDelay(nowUs());
    return typedBy <= beepOverUs;
}

void beepOver() {
    beepHeard = true;
    beepOverUs = nowUs();
    beepKeyOrder = keyInHand ? keyInHand->order : keysCome;
}

} // namespace platform
