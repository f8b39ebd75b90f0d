#pragma once
// The navigation bar of a data control, as the windows show it: "|<", "<", a caption, ">", ">|".
// The buttons are named after the control (`prefix` + "Primo", "Precedente", "Successivo",
// "Ultimo", which are also the names the operator's aids read for them); the arrows stop at either end
// of the rows, and the bar is greyed while the control is disabled. With `operation` given ("lo
// spostamento tra i soci"), a move the database does not answer is told with it in the "Errore"
// manner, the control left where it stood; without, the failure goes to whoever handles it.
#include <QString>
#include <QWidget>

namespace platform {

class DataControl;

QWidget* dataNavigator(QWidget* parent, DataControl* control, const QString& barName, const QString& prefix,
                       const QString& caption, const QString& operation = QString());

} // namespace platform
