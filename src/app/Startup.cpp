/*
 * Holds the process-wide parts of starting and ending. The single-start lock lives in one static
 * for the whole run, and the version text is built from the build's version macros. Ending the
 * program sets the program context's ended flag, then calls either a handler a test installed or
 * the default, which hides every top-level window and leaves the event loop.
 */
#include "Startup.h"

#include "common/ProgramContext.h"
#include "platform/SystemInfo.h"

#include <QApplication>
#include <QWidget>

namespace app {

namespace {

// Made on first use and kept until the process ends, so a lock taken by acquireSingleStart stays
// held after that call returns.
platform::SingleStartLock& lock() {
    static platform::SingleStartLock instance;
    return instance;
}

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

platform::SingleStartLock::Result acquireSingleStart(QString* why) {
    return lock().acquire(singleStartLockPath(), why);
}

void releaseSingleStart() {
    lock().release();
}

void endProgram(int exitCode) {
    common::ProgramContext& contesto = common::programma();
    // The flag is set before the handler runs, so programEnded is true even under a test's handler
    // that does not quit; main reads it after the main window's load.
    contesto.programmaTerminato = true;
    if (contesto.fineProgramma)
        contesto.fineProgramma(exitCode);
    else
        quitApplication(exitCode);
}

void setEndProgramHandler(std::function<void(int)> handler) {
    common::programma().fineProgramma = std::move(handler);
}

bool programEnded() {
    return common::programma().programmaTerminato;
}

void resetProgramEnded() {
    common::programma().programmaTerminato = false;
}

} // namespace app
