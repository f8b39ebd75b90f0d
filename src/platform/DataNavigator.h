#pragma once
// The navigation bar of a data control, as the windows show it: "|<", "<", a caption, ">", ">|".
// The buttons are named after the control (`prefix` + "Primo", "Precedente", "Successivo",
// "Ultimo"); the arrows stop at either end of the rows, and the bar is greyed while the control is
// disabled.
#include <QString>
#include <QWidget>

namespace platform {

class DataControl;

QWidget* dataNavigator(QWidget* parent, DataControl* control, const QString& barName, const QString& prefix,
                       const QString& caption);

} // namespace platform
