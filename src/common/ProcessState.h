#pragma once
// Process-wide values the start sequence sets and other windows read, held by the program context
// (ProgramContext.h).
#include "platform/SystemInfo.h"

namespace common {

// The operating system's version record; only the platform id is used afterwards (2: the NT family
// makes the entry alert use the system beep).
extern platform::VersionRecord& VersioneSistema;

// The console's switches for beeps and alert sounds.
extern bool& BeepAttivo;
extern bool& SuonoAttivo;

// The outcome of the last operator-password prompt: set by its "Ok", cleared before every prompt.
extern bool& PasswordAccettata;

} // namespace common
