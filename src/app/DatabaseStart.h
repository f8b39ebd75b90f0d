#pragma once
// The start's rules for the database files: whether a missing file is made or asked about, whether
// a file found is fit to open, and what the operator is told. No window here.
#include "DatabasePlace.h"
#include "platform/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace app {

enum class MissingDatabase {
    None,        // the file is there (or its place is unusable): open it, or report why not
    CreateQuiet, // the very first start in the folder: the databases are made without a word
    Ask,         // the file has gone missing since: ask before making an empty one
};

// What to do about the main database before opening it. A first start is one without a settings
// file; a database missing from an existing folder after that is asked about.
MissingDatabase missingMainDatabase(const QString& databasePath, bool settingsFileExists);

// The question asked then; "No" ends the program.
QString missingDatabaseQuestion(const QString& databasePath);

// The steps of making a new main database, in order.
enum class CreationStep {
    LeftoverRemoved, // the files of earlier makings that ended before they were done are gone
    Built,           // the schema and the receipt row are written, not yet committed
    Committed,
    Closed,
    InPlace, // renamed to the main database's path
};

enum class Creation {
    Made,
    FoundThere, // a file took the path meanwhile (another desk made it): it is left as it is
};

// Makes the main database whole or not at all. The schema and the receipt row (field values over
// the schema's single row of Varie) are written in one committed transaction to a file of this
// start's own beside the path ("<path>.new-<this start's mark>"), locked while it is made, which is
// closed and then renamed to the path, never over a file that is there. Several desks may make it at
// once in a shared folder: each makes its own file, the first renamed in wins, and the others find
// it there. The files of a start that ended before its making did (killed, or the power cut) are
// removed by the next making, each only once no start holds its lock; so is a journal left beside
// the missing path, under the lock every making holds to put its file in place. Throws
// platform::DatabaseError when the file cannot be made, its description naming the file and saying why
// and what to do ("Impossibile creare il database ..."); `after`, when given, is called after each step.
Creation createMainDatabase(const QString& databasePath, const std::vector<platform::Migration>& migrations,
                            const QVariantMap& receiptRow,
                            const std::function<void(CreationStep)>& after = {});

// Why the file cannot be used, in the operator's words with what to do (platform::failureWords; the
// engine's own go to the log), or nothing when it opens and its schema and the first page of each
// table read (the full check of every page runs in the background after the start:
// platform::IntegrityCheck). The file is opened read-only and never changed (so a journal
// left to play back makes it unreadable: settleLeftJournal comes first); another program holding it
// is waited for up to busyTimeoutMs. An empty file counts as truncated, and a file of one byte (which the
// engine would take for an empty database) as no database.
std::optional<QString> databaseProblem(const QString& databasePath, int busyTimeoutMs = startBusyTimeoutMs());

// The message for a main database the start could not make (createMainDatabase's failure, which names
// the file and says why): the start goes on without it.
QString unmadeDatabaseMessage(const platform::DatabaseError& error);

// The message naming the file and the reason, and saying whether the start changed the file: an
// empty `copyPath` says it did not; otherwise a write cut short was undone in it at this start and
// the copy of the file as it was found is there.
QString unusableDatabaseMessage(const QString& databasePath, const QString& reason,
                                const QString& copyPath = {});

// Why the start could not open a file: another desk's long write holds it (start again once it is
// over), or the file is damaged (put the last copy back).
QString busyAtStartReason();
QString damagedAtStartReason();
// The same for a failure of the opening itself (platform::openDatabase, or the making of a new
// file): whatever the engine refused in the operator's words, saying so when it refused the update to
// the program's new version; a failure the program found itself in its own words.
QString openingFailureReason(const platform::DatabaseError& error);

// The message for a single-start lock (`lockPath`, in the program's folder) that could not be taken
// although no other copy holds it, `result` saying why (CannotWrite or Refused) and `why` the reason
// the file could not be opened or made: a lock file there that this desk's user may not write (made by
// another user), a program's folder where it cannot be made, or a lock the system refused (a folder
// shared over the network whose lock service does not answer). What is at fault, and what to do.
QString singleStartLockMessage(const QString& lockPath, platform::SingleStartLock::Result result,
                               const QString& why);
// The message for a single-start lock whose name a link, a folder or anything but a file has taken:
// what is in the way, and what to do.
QString lockNameTakenMessage(const QString& lockPath);

} // namespace app
