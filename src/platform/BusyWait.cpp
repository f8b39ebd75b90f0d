#include "BusyWait.h"
#include "Boundary.h"
#include "Database.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdint>

#include <sqlite3.h>

namespace platform {

namespace {

// How long each connection of the thread waits, by its engine handle.
QHash<const sqlite3*, int>& waits() {
    thread_local QHash<const sqlite3*, int> map;
    return map;
}

bool onWindowsThread() {
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return application && QThread::currentThread() == application->thread();
}

// Whether a wait put the busy pointer on the screen: set and cleared on the windows' thread only,
// read anywhere.
std::atomic<bool> pointerShown = false;

void showPointer() {
    if (pointerShown || !onWindowsThread())
        return;
    // Work that holds the window for a while shows the busy pointer already.
    if (const QCursor* shown = QGuiApplication::overrideCursor(); shown && shown->shape() == Qt::WaitCursor)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    pointerShown = true;
    // A wait that ends with the lock taken says so to nobody: the statement just goes on. The pointer
    // goes once the program is back at its events, the operation over, however it ended.
    singleShotGuarded(0, QCoreApplication::instance(), [] { endBusyPointer(); });
}

std::atomic<int> runOut = 0;

// The engine's own steps of waiting (milliseconds), then 100 ms at a time, as its busy timeout waits.
constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
constexpr int kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);

int waitedBefore(int count) {
    int total = 0;
    for (int i = 0; i < count && i < kStepCount; ++i)
        total += kSteps[i];
    if (count > kStepCount)
        total += (count - kStepCount) * kSteps[kStepCount - 1];
    return total;
}

// The engine asks again at every step of one wait (count from 0): another step, or give up busy.
int waitStep(void* limit, int count) {
    const auto timeoutMs = static_cast<int>(reinterpret_cast<std::intptr_t>(limit));
    const int before = waitedBefore(count);
    const int step =
        std::min(count < kStepCount ? kSteps[count] : kSteps[kStepCount - 1], timeoutMs - before);
    if (step <= 0) {
        ++runOut;
        if (onWindowsThread())
            endBusyPointer();
        return 0;
    }
    showPointer();
    sqlite3_sleep(step);
    return 1;
}

} // namespace

bool waitWhenBusy(const QSqlDatabase& db, int timeoutMs) {
    sqlite3* handle = engineHandle(db);
    if (!handle)
        return false;
    const int limit = std::max(timeoutMs, 0);
    sqlite3_busy_handler(handle, waitStep, reinterpret_cast<void*>(static_cast<std::intptr_t>(limit)));
    waits().insert(handle, limit);
    return true;
}

int busyTimeout(const QSqlDatabase& db) {
    sqlite3* handle = engineHandle(db);
    if (!handle)
        return -1;
    // The engine's own timeout, when one was set after the wait here (it replaces it); none else.
    sqlite3_stmt* pragma = nullptr;
    int engine = 0;
    if (sqlite3_prepare_v2(handle, "PRAGMA busy_timeout", -1, &pragma, nullptr) == SQLITE_OK &&
        sqlite3_step(pragma) == SQLITE_ROW)
        engine = sqlite3_column_int(pragma, 0);
    sqlite3_finalize(pragma);
    return engine > 0 ? engine : waits().value(handle, 0);
}

namespace {
std::atomic<int> databaseWait = kDatabaseBusyTimeoutMs;
} // namespace

int databaseBusyTimeoutMs() {
    return databaseWait;
}

void setDatabaseBusyTimeoutMs(int milliseconds) {
    databaseWait = milliseconds;
}

void endBusyPointer() {
    if (!pointerShown.exchange(false))
        return;
    QGuiApplication::restoreOverrideCursor();
}

bool busyPointerShown() {
    return pointerShown;
}

int waitsRunOut() {
    return runOut;
}

} // namespace platform
