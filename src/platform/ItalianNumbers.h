#pragma once
// Numbers as the program shows them: "." groups the thousands, "," separates the decimals.
// Written out by hand, so the result never depends on the machine's locale.
#include <QString>

namespace platform {

// "1234567" -> "1.234.567" (digits only, no sign).
QString groupThousands(const QString& digits);
// 1234.5 -> "1.234,50"; -0.001 -> "0,00"; not a number -> an empty text.
QString formatAmount(double value);

} // namespace platform
