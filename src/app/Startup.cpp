#include "Startup.h"

#include "platform/SystemInfo.h"

#include <QApplication>
#include <QWidget>

namespace app {

namespace {

platform::SingleStartLock& lock() {
    static platform::SingleStartLock instance;
    return instance;
}

std::function<void(int)> endHandler;
bool ended = false;

void quitApplication(int exitCode) {
    // Windows are only hidden: the end closes them without running their unload reactions.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    QCoreApplication::exit(exitCode);
}

} // namespace

QString programVersion() {
    return QStringLiteral("%1.%2.%3")
        .arg(PROGRAM_VERSION_MAJOR)
        .arg(PROGRAM_VERSION_MINOR)
        .arg(PROGRAM_VERSION_PATCH);
}

QString singleStartLockPath() {
    return platform::programPath(QStringLiteral("RidevoRereruza.lck"));
}

platform::SingleStartLock::Result acquireSingleStart() {
    return lock().acquire(singleStartLockPath());
}

void releaseSingleStart() {
    lock().release();
}

void endProgram(int exitCode) {
    ended = true;
    if (endHandler)
        endHandler(exitCode);
    else
        quitApplication(exitCode);
}

void setEndProgramHandler(std::function<void(int)> handler) {
    endHandler = std::move(handler);
}

bool programEnded() {
    return ended;
}

void resetProgramEnded() {
    ended = false;
}

} // namespace app
