#pragma once
// The navigation bar of a data control, as the windows show it: "|<", "<", a caption, ">", ">|".
// The buttons are named after the control (`prefix` + "Primo", "Precedente", "Successivo",
// "Ultimo"); the arrows stop at either end of the rows, and the bar is greyed while the control is
// disabled.
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>

namespace platform {

class DataControl;

// What a window does with a move the register did not answer (another desk's long write, a damaged
// file): `backOnShownRow` says whether the control stands again on the row the window still shows
// (the move failed before it moved, or it was taken back); when false, the window shows a row the
// control no longer stands on.
using FailedMove = std::function<void(const std::exception& failure, bool backOnShownRow)>;

// Runs a move of the control the operator asked for. Without `failed` a failure goes on to the
// caller. With it, a failure of the move, or of what the window shows at the move (its reaction to
// repositioned, which reads the row before it shows any of it), is handed to `failed`, the control
// taken back first, without a word to the window, to the row it stood on (not when the register was
// held by another desk: it would not answer that either).
void moveAsAsked(DataControl* control, const std::function<void()>& move, const FailedMove& failed = {});

QWidget* dataNavigator(QWidget* parent, DataControl* control, const QString& barName, const QString& prefix,
                       const QString& caption, FailedMove failed = {});

} // namespace platform
