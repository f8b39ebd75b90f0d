#pragma once
// Time as the program sees it. Tests install a FixedClock so dates and pauses are under control.
#include <QDate>
#include <QDateTime>
#include <functional>
#include <memory>

class QObject;

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const;
    virtual QDateTime now() const;
    // Waits the given milliseconds while keeping the windows painted. The operator's keys and clicks
    // that come meanwhile on a control that would take them wait, held in their order, until the
    // handler that pauses has returned to the event loop (none is handled inside it); those on a
    // disabled control or a window behind a modal one are dropped, as Qt drops them.
    virtual void pause(int milliseconds);
    // Runs the window events that are waiting, the operator's keys and clicks held or dropped as above.
    virtual void processEvents();
    // Runs `then` from the event loop once the milliseconds are over: the handler that asks returns
    // at once, and the operator's input is handled meanwhile. Nothing runs once `context` is gone.
    virtual void after(int milliseconds, QObject* context, std::function<void()> then);
};

// A clock standing at a fixed instant; pause() moves it forward at once without waiting, and after()
// moves it forward when its continuation runs, at the event loop's next turn.
class FixedClock : public Clock {
public:
    explicit FixedClock(const QDateTime& instant);
    QDate today() const override { return m_now.date(); }
    QDateTime now() const override { return m_now; }
    void pause(int milliseconds) override;
    void after(int milliseconds, QObject* context, std::function<void()> then) override;
    void set(const QDateTime& instant) { m_now = instant; }
    void advance(qint64 milliseconds) { m_now = m_now.addMSecs(milliseconds); }
    // Calendar steps (negative go back), keeping the time of day. A day past the end of the new
    // month becomes its last day: 31/01 plus a month is 29/02 in a leap year.
    void advanceDays(int days) { m_now = m_now.addDays(days); }
    void advanceMonths(int months) { m_now = m_now.addMonths(months); }
    void advanceYears(int years) { m_now = m_now.addYears(years); }
    // The time the program has waited, in pauses and before its continuations.
    qint64 pausedMilliseconds() const { return m_paused; }

private:
    QDateTime m_now;
    qint64 m_paused = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

Clock& clock();
void setClock(Clock* service); // nullptr restores the system clock

// Runs the window events that are waiting for at most `maxTimeMs` (all of them when negative), the
// operator's acts that come meanwhile held or dropped as their windows would take them now
// (HoldingInput, platform/OperatorInput.h): the held ones are delivered, in their order, once the
// handler has returned to an event loop.
void processEventsHoldingInput(int maxTimeMs = -1);

// Runs the window events that are waiting, the operator's keys and clicks included while a modal
// window is on the screen: the window system then gives them to that window alone, as a box's own
// loop does. A wait that takes the operator's word in a window of its own (a progress window's
// "Annulla", a view's "Ok") shows that window modal and waits with this; with no modal window the
// operator's input is held or dropped, as Clock::processEvents() does.
void processModalWindowEvents();

} // namespace platform
