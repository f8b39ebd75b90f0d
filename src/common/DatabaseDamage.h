#pragma once
// A database file found damaged while the program runs: what the operator reads, said once per file
// whoever finds it first (the members' card reading its register, the background check of every page).
#include "platform/DialogService.h"

#include <QString>

namespace common {

// The message naming the file and the reason, in the operator's words.
QString damagedDatabaseMessage(const QString& databasePath, const QString& reason);

// The reason where a read met a part of the file the engine could not read as the database's (the
// engine's own words go to the log with the failure).
QString unreadablePartReason();

// Shows the message in a critical box, unless the operator has already been told of this file in this
// run: a second finder keeps quiet rather than open another box on the first.
void reportDamagedDatabase(platform::Dialogs& dialogs, const QString& databasePath, const QString& reason);

} // namespace common
