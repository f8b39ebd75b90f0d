#pragma once
// A database file found damaged while the program runs: what the operator reads, said once per file
// whoever finds it first (the members' card reading its register, the background check of every page).
#include "platform/DialogService.h"

#include <QString>

namespace common {

// The message naming the file and the engine's reason.
QString damagedDatabaseMessage(const QString& databasePath, const QString& reason);

// Shows the message in a critical box, unless the operator has already been told of this file in this
// run: a second finder keeps quiet rather than open another box on the first.
void reportDamagedDatabase(platform::Dialogs& dialogs, const QString& databasePath, const QString& reason);

} // namespace common
