#pragma once
// A number typed into an input box: blanks around, an optional sign, digits with at most one
// decimal separator ("," or "."), digits on at least one side of it.
#include <QRegularExpression>
#include <QString>
#include <optional>

namespace platform {

inline std::optional<double> typedNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    return text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

} // namespace platform
