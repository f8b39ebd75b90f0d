#pragma once
// The engine's wait for a lock another connection holds (another desk's long write, another
// program's transaction). A connection waits as long as it is told, then fails busy, as the engine's
// own timeout does; while a wait on the windows' thread lasts, the operator sees the busy pointer
// rather than a window that stopped answering under the arrow.
#include <QSqlDatabase>

namespace platform {

// Makes the open connection wait up to `timeoutMs` for a lock held elsewhere before it fails busy (0:
// no wait). On the windows' thread the busy pointer shows from the moment a wait begins: it goes when
// the wait fails, or once the program is back at its events (the statement over, whatever came of
// it), or when a box asks the operator something. Any other thread shows nothing. False when the
// connection is not open.
bool waitWhenBusy(const QSqlDatabase& db, int timeoutMs);
// How long the open connection waits now (PRAGMA busy_timeout), -1 when it is not open.
int busyTimeout(const QSqlDatabase& db);
// How long a database the program opens (openDatabase) waits for a lock held elsewhere: the wait the
// operator meets at every command, unless a test has shortened it to run its case sooner.
inline constexpr int kDatabaseBusyTimeoutMs = 5000;
int databaseBusyTimeoutMs();
void setDatabaseBusyTimeoutMs(int milliseconds);

// The busy pointer of a wait taken away now, when one shows: a box about to ask the operator shows
// the ordinary arrow.
void endBusyPointer();
// Whether a wait's busy pointer is on the screen.
bool busyPointerShown();
// How many waits, on any connection, ran out and failed busy since the program began: how often an
// operation kept its operator waiting.
int waitsRunOut();

} // namespace platform
