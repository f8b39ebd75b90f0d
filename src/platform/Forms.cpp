#include "Forms.h"

namespace platform {

void Forms::unloadAll() {}

} // namespace platform
