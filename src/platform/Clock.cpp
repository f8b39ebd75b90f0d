/*
 * Gives the program its time and its waits: the system clock reads the real date, pauses in slices
 * of event processing and runs continuations from a precise timer; FixedClock stands still and
 * moves only when told to, when paused, or when a continuation runs. clock() returns the installed
 * service, or the system one when none is installed.
 */
#include "Clock.h"

#include "Boundary.h"
#include "OperatorInput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

namespace platform {

QDate Clock::today() const {
    return QDate::currentDate();
}
QDateTime Clock::now() const {
    return QDateTime::currentDateTime();
}

void Clock::pause(int milliseconds) {
    // Wait without freezing the windows: run their events in small slices until the time is up.
    QElapsedTimer timer;
    timer.start();
    // Each turn runs events for up to 10 ms, then sleeps at most 5 ms and never past the deadline:
    // for a 12 ms pause with 9 ms elapsed, the sleep is 3 ms.
    while (timer.elapsed() < milliseconds) {
        processEventsHoldingInput(10);
        QThread::msleep(std::min<qint64>(5, std::max<qint64>(0, milliseconds - timer.elapsed())));
    }
}

void Clock::processEvents() {
    processEventsHoldingInput();
}

void Clock::after(int milliseconds, QObject* context, std::function<void()> then) {
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, context, guardedCall(context, std::move(then)));
}

FixedClock::FixedClock(const QDateTime& instant) : m_now(instant) {}

void FixedClock::pause(int milliseconds) {
    processEvents();
    m_now = m_now.addMSecs(milliseconds);
    m_paused += milliseconds;
}

void FixedClock::after(int milliseconds, QObject* context, std::function<void()> then) {
    // A clock replaced meanwhile (a test over) stays as it was.
    singleShotGuarded(0, context,
                      [this, alive = std::weak_ptr<int>(m_alive), milliseconds, then = std::move(then)] {
                          // The weak pointer expires along with the clock's shared counter, so a
                          // continuation that outlives its clock leaves the clock alone but still
                          // runs `then`.
                          if (!alive.expired()) {
                              m_now = m_now.addMSecs(milliseconds);
                              m_paused += milliseconds;
                          }
                          then();
                      });
}

namespace {
Clock systemClock;
Clock* installed = nullptr;
} // namespace

Clock& clock() {
    return installed ? *installed : systemClock;
}
void setClock(Clock* service) {
    installed = service;
}

void processEventsHoldingInput(int maxTimeMs) {
    const HoldingInput holding;
    if (maxTimeMs < 0)
        QCoreApplication::processEvents();
    else
        QCoreApplication::processEvents(QEventLoop::AllEvents, maxTimeMs);
}

void processModalWindowEvents() {
    if (QGuiApplication::modalWindow())
        QCoreApplication::processEvents();
    else
        processEventsHoldingInput();
}

} // namespace platform
