#pragma once
// A write the engine gave up because a disk it writes on is full: the database's own (the journal, the
// pages the write adds) or the one of the system's temporary folder, where the engine sorts what a
// large write makes again (openDatabase keeps the engine's temporary files there). The engine answers
// the same for both; what the operator reads says which place has too little room left, and where.
#include "Database.h"

#include <QString>

namespace platform {

// The folder the engine puts its temporary files in, chosen as the engine chooses it: the one set for
// the engine, SQLITE_TMPDIR, TMPDIR, /var/tmp, /usr/tmp, /tmp, the current folder, the first that is a
// folder this user may write in.
QString engineTemporaryFolder();

// Whether the failure is the engine's answer that a disk it writes on is full.
bool diskFull(const DatabaseError& error);

// The same failure with which place ran out of room, and where, told in place of a full disk. A large
// write needs at most about as much room as the database takes in each place (its journal beside it,
// an index sorted in the temporary folder): a place with less room left than that is the one that ran
// out; where both have (or neither has), both are named, each with the room left. Any other failure is
// given back as it is.
DatabaseError withFullDiskNamed(const DatabaseError& error, const QString& databasePath);

} // namespace platform
