#pragma once
// The wait window over the start's settling of a journal left beside a database: on the screen before
// the work begins, painted all along while the settling runs on a thread of its own (the copies, the
// trial playback and the full check of a large register take a while, and so does another desk's
// settling waited for), and gone before any message box.
#include "LeftJournal.h"

#include <QString>
#include <functional>

namespace app {

// The wait window's texts: the database being looked at (a journal lies beside it); this desk putting
// the database back; another desk doing it, this one waiting.
QString lookingWaitText(DatabaseRole role);
QString settlingWaitText(DatabaseRole role);
QString waitingForDeskWaitText(DatabaseRole role);

// settleLeftJournal with the wait window and the busy cursor on the screen whenever a journal lies
// beside the file; the operator's clicks and keys are held back until it is over, so that nothing
// starts again meanwhile. Without a journal nothing is shown. `then`, when given, is run after the
// settling on the same thread, the window still up: the start's own look at the file after it.
JournalOutcome settleInView(const QString& databasePath, DatabaseRole role,
                            const std::function<void(const JournalOutcome&)>& then = {});

// Called on the settling's thread after each step, before the window is told (tests).
void setSettleObserver(std::function<void(SettleStep)> observer);

} // namespace app
