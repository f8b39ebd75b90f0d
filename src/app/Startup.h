#pragma once
// Process-level pieces of the start and the end of the program.
#include "platform/SystemInfo.h"

#include <QString>
#include <functional>

namespace app {

// The fixed title in front of " Versione " in the main window's caption.
inline constexpr const char* kEditionTitle = "Gestione Centro Sportivo - Reception - Edizione FD";

// The program's version as the caption shows it: major.minor.revision.
QString programVersion();

// The lock file that keeps a second copy from starting on the same program folder.
QString singleStartLockPath();
// Takes the single-start lock for the rest of the run: refused when another copy holds it, or when
// the program folder cannot take the lock file (`why` saying why, when the system tells).
platform::SingleStartLock::Result acquireSingleStart(QString* why = nullptr);
void releaseSingleStart();

// Ends the program at once: no window is asked anything further. The handler is QApplication's
// exit unless a test installed another (nullptr restores it).
void endProgram(int exitCode = 0);
void setEndProgramHandler(std::function<void(int)> handler);
bool programEnded();
void resetProgramEnded();

// Registers the factory of every window of the program with platform::Forms: the one list of the
// program's windows.
void registerForms();

// The program as at its start: every window unloaded, the window registry holding the program's
// windows again, and the program context (settings, hand-over values, installed reactions) reset.
// The tests' fixture calls it before and after each test.
void resetProgram();

} // namespace app
