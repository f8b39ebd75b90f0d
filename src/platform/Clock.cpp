#include "Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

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
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(std::min<qint64>(5, std::max<qint64>(0, milliseconds - timer.elapsed())));
    }
}

void Clock::processEvents() {
    QCoreApplication::processEvents();
}

FixedClock::FixedClock(const QDateTime& instant) : m_now(instant) {}

void FixedClock::pause(int milliseconds) {
    processEvents();
    m_now = m_now.addMSecs(milliseconds);
    m_paused += milliseconds;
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

} // namespace platform
