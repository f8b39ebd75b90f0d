#include "ProcessState.h"

namespace common {

platform::VersionRecord VersioneSistema;
bool BeepAttivo = true;
bool SuonoAttivo = false;

void resetProcessState() {
    VersioneSistema = platform::VersionRecord{};
    BeepAttivo = true;
    SuonoAttivo = false;
}

} // namespace common
