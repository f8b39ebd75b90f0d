#include "ItalianNumbers.h"

#include <cmath>

namespace platform {

QString groupThousands(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char('.');
        out += digits[i];
    }
    return out;
}

QString formatAmount(double value) {
    if (!std::isfinite(value))
        return {};
    const QString fixed = QString::number(std::abs(value), 'f', 2); // "1234.56"
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QString text = groupThousands(fixed.left(point)) + QLatin1Char(',') + fixed.mid(point + 1);
    if (value < 0 && text != QLatin1String("0,00"))
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace platform
