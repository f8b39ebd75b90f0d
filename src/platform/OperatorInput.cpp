#include "OperatorInput.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>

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

} // namespace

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
