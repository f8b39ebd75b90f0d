#pragma once
// What a window shows the operator, for a test that checks an operation left it as it was, and
// whether a box told that an operation could not be done because the register did not answer.
#include "platform/DialogService.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class QWidget;

// Control by control, one line each, "name=what it shows": the title and whether the window is
// shown, every box's text, tick and radio button, every button's caption and state, every list's
// entries and choice, every table's rows.
std::vector<std::string> windowFace(const QWidget* window);

// The box of platform::showFailure for `operation`, its reason another desk's long write holding the
// register (platform::busyReason, in the "Errore" manner).
::testing::AssertionResult toldBusy(const platform::MessageRequest& box, const QString& operation);
