/*
 * Defines four process-wide values with their start values; resetProcessState() puts each back to
 * the same value.
 */
#include "ProcessState.h"

namespace common {

platform::VersionRecord VersioneSistema;
bool BeepAttivo = true;
bool SuonoAttivo = false;
bool PasswordAccettata = false;

void resetProcessState() {
    VersioneSistema = platform::VersionRecord{};
    BeepAttivo = true;
    SuonoAttivo = false;
    PasswordAccettata = false;
}

} // namespace common
