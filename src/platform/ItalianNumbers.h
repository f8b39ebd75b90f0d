#pragma once
// Numbers as the program shows them: "." groups the thousands. Written out by hand, so the result
// never depends on the machine's locale. Amounts are shown by platform::Money.
#include <QString>

namespace platform {

// "1234567" -> "1.234.567" (digits only, no sign).
QString groupThousands(const QString& digits);

} // namespace platform
