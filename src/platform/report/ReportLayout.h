#pragma once
// The report's page geometry and band heights, shared by the page breaking and the painting.
#include <QString>

namespace platform::report::layout {

// Page geometry and band heights, in millimetres: fixed, so the preview and the PDF break the
// pages at the same rows whatever the device's resolution.
constexpr double kMargin = 12;
constexpr double kTitleHeight = 9;
constexpr double kSubtitleHeight = 6;
constexpr double kCaptionsHeight = 7;
constexpr double kDetailHeight = 4.6;
constexpr double kGroupHeaderHeight = 7.5;
constexpr double kGroupFooterHeight = 7;
constexpr double kTotalsHeight = 9;
constexpr double kChartHeight = 95;
constexpr double kIndentPerLevel = 3;
constexpr double kCellPadding = 1;

inline QString pageText(int page) {
    return QStringLiteral("Pagina %1").arg(page);
}

} // namespace platform::report::layout
