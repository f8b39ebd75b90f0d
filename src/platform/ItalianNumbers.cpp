/*
 * Puts a "." between each group of three digits, counted from the right, building the text by
 * hand.
 */
#include "ItalianNumbers.h"

namespace platform {

QString groupThousands(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        // A dot goes before each digit followed by a multiple of three digits: for "1234567" (n =
        // 7), before i = 1 and i = 4, giving "1.234.567".
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char('.');
        out += digits[i];
    }
    return out;
}

} // namespace platform
