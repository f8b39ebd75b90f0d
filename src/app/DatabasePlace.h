#pragma once
// The files the program keeps beside a database, by name, the locks under which they are made and
// removed, and the one sweep every start runs for both databases. No window, and no decision about
// the database itself (DatabaseStart, LeftJournal).
//
// Beside a database D (the main register, or the reports database):
//
// clang-format off
// | file                                   | made by                         | removed by                         | under    |
// |----------------------------------------|---------------------------------|------------------------------------|----------|
// | D-journal                              | the engine, at a write          | the engine, at its commit; a       | -        |
// |                                        |                                 | making of a missing register       | D.lck    |
// | D.lck                                  | its taker: a making, a          | its taker when done; the sweep     | itself   |
// |                                        | settling, the sweep             | while nobody holds it              |          |
// | D.new-<12 hex> (-journal -wal -shm)    | a making of the register        | that making (renamed to D); the    | its .lck |
// |                                        |                                 | sweep, a later making              |          |
// | D.new-<12 hex>.lck                     | that making, first              | that making; as above              | itself   |
// | D.prova-del-ripristino (-journal)      | a settling: the scratch pair,   | that settling; the sweep           | D.lck    |
// |                                        | a trial playback                |                                    |          |
// | D.prima-del-ripristino.nuova (-journal)| a settling: the copy of the     | that settling, renaming it to the  | D.lck    |
// |                                        | pair as found                   | kept pair; the sweep (finishing    |          |
// |                                        |                                 | such a placement cut short, or     |          |
// |                                        |                                 | removing)                          |          |
// | D.prima-del-ripristino (-journal)      | a settling (the kept pair); a   | the next placement only, which     | D.lck    |
// |                                        | reports database moved aside    | replaces it                        |          |
// | <one of the six above>                 | a copy being written; a kept    | its writer; the sweep              | D.lck    |
// |   .in-scrittura-<12 hex>               | journal set aside               |                                    |          |
// clang-format on
//
// Nothing else in the folder is the program's: whatever a person put there (a kept copy renamed, a
// note) stays. So do the files earlier versions left where they were cut short under names a person
// may give as well: their making "D.new" (with its -journal, -wal, -shm, .lck), and the files their
// copies were written through, one of the six names above, a dot and six letters or digits
// ("….prima-del-ripristino.k3Xb9Q", as a person's "….prima-del-ripristino.Aprile"). Nothing in such a
// file shows who wrote it: the operator removes them by hand (README). None of these files is ever
// followed as a link: a lock file is opened without following one, a copy is written into a file of
// its own and renamed over its name, and a removal takes away the name, never a link's target.
#include "platform/SystemInfo.h"

#include <QString>
#include <QStringList>

namespace app {

// Which database a file is. The main register is only ever made beside its place and renamed in
// whole; the reports database is made in place when missing or empty.
enum class DatabaseRole { Main, Reports };

// How long the start waits for another program that holds a database file, at each look.
inline constexpr int kStartBusyTimeoutMs = 3000;
// The start's wait now: kStartBusyTimeoutMs, unless a test has shortened it to run its case sooner.
int startBusyTimeoutMs();
void setStartBusyTimeoutMs(int milliseconds);

// The engine's journal of a write, beside the file it opened.
QString journalPathOf(const QString& databasePath);
// The lock of a database's place: a making of the register puts its file in place under it, and a
// start settles a journal beside the file, or sweeps what settlings left, under it.
QString placeLockPath(const QString& databasePath);
// A new main register being made by one start, `mark` that start's own (12 hexadecimal digits).
QString newDatabasePath(const QString& databasePath, const QString& mark);
// The lock a making holds on its file while it makes it.
QString makingLockPath(const QString& madePath);
// The scratch pair a journal is first played back into: a copy of the file and its journal as found.
QString trialPath(const QString& databasePath);
// The kept pair: the file and its journal as they were found before the last write undone (or the
// reports database moved aside), with the journal under the engine's name beside it.
QString journalCopyPath(const QString& databasePath);
// The copy of the pair as found while it is being made, before it takes the kept pair's place.
QString pendingCopyPath(const QString& databasePath);

// The names of the files in the database's folder, hidden ones included.
QStringList filesBeside(const QString& databasePath);
// Removes the file and the files the engine keeps beside it while it writes.
void removeWithCompanions(const QString& path);

// Takes the lock of the database's place, waiting up to `waitMs` for another start that holds it. A
// lock file made here takes the permissions and the group of the database (of its folder, for a
// database not there yet), so that every desk that may write the database may lock it too.
bool takePlaceLock(platform::FileLock& lock, const QString& databasePath, int waitMs, QString* why = nullptr,
                   platform::FileLock::Failure* failure = nullptr);

// Why a lock file that is there could not be locked: the system refused it (on a share over NFS, a
// lock file this desk may open only for reading, or a lock service that does not answer). Without a
// path, for a message that names the file already.
QString unlockableFileReason(const QString& lockPath);

// Why a file the program makes or writes for itself beside a database was not used: a link was put
// at its name.
QString linkInPlaceReason(const QString& path);

// Puts the file `from` and its journal (`from` + "-journal"), when there, under the kept pair's names,
// in place of the earlier pair. The earlier journal is first set aside under a name of the program's
// own, then the file moves, then its journal: the kept file is never beside another pair's journal,
// and a placement cut short between the two is finished by the next sweep. When the file cannot move,
// the earlier pair is put back as it was; when its journal cannot follow, `why` says where it is.
bool placeCopy(const QString& from, const QString& databasePath, QString* why);

// Removes what makings of the main register that ended before they were done (killed, the power cut)
// left beside its place, each making's only while no start holds its lock; `own` is the making that
// runs it (its files stay), and `names` the files beside the place (filesBeside).
void removeMakingLeftovers(const QString& databasePath, const QString& own, const QStringList& names);

// What every start runs for each database before it looks at it: removes what makings and settlings
// that ended before they were done left beside it (their files, each by the exact form the program
// gives it, and the place's lock while no start holds it), and finishes a placement of the kept pair
// cut short. Whatever else is in the folder stays.
void sweepBeside(const QString& databasePath, DatabaseRole role);

} // namespace app
