#pragma once
// Time as the program sees it. Tests install a FixedClock so dates and pauses are under control.
#include <QDate>
#include <QDateTime>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const;
    virtual QDateTime now() const;
    // Waits the given milliseconds while keeping the windows responsive.
    virtual void pause(int milliseconds);
    // Runs the window events that are waiting.
    virtual void processEvents();
};

// A clock standing at a fixed instant; pause() moves it forward at once without waiting.
class FixedClock : public Clock {
public:
    explicit FixedClock(const QDateTime& instant);
    QDate today() const override { return m_now.date(); }
    QDateTime now() const override { return m_now; }
    void pause(int milliseconds) override;
    void set(const QDateTime& instant) { m_now = instant; }
    void advance(qint64 milliseconds) { m_now = m_now.addMSecs(milliseconds); }
    // Calendar steps (negative go back), keeping the time of day. A day past the end of the new
    // month becomes its last day: 31/01 plus a month is 29/02 in a leap year.
    void advanceDays(int days) { m_now = m_now.addDays(days); }
    void advanceMonths(int months) { m_now = m_now.addMonths(months); }
    void advanceYears(int years) { m_now = m_now.addYears(years); }
    qint64 pausedMilliseconds() const { return m_paused; }

private:
    QDateTime m_now;
    qint64 m_paused = 0;
};

Clock& clock();
void setClock(Clock* service); // nullptr restores the system clock

} // namespace platform
