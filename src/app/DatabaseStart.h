#pragma once
// The start's rules for the database files: whether a missing file is made or asked about, whether
// a file found is fit to open, and what the operator is told. No window here.
#include "platform/Database.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace app {

// How long the start waits for another program that holds a database file.
inline constexpr int kStartBusyTimeoutMs = 3000;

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
// platform::DatabaseError when the file cannot be made; `after`, when given, is called after each step.
Creation createMainDatabase(const QString& databasePath, const std::vector<platform::Migration>& migrations,
                            const QVariantMap& receiptRow,
                            const std::function<void(CreationStep)>& after = {});

// Which database a file is. The main register is only ever made beside its place and renamed in
// whole; the reports database is made in place when missing or empty.
enum class DatabaseRole { Main, Reports };

// Why a journal left beside a database is not played back into it.
enum class ForeignJournal {
    NotAJournal,  // its header is not a journal's
    NotADatabase, // the database has no header a journal could be checked against
    Creation,     // the journal of a database being made (original size 0), beside a main register
    PageSize,     // its pages are not the size of the database's
    OtherVersion, // its first page is of another version of the file (change counter)
    NoFirstPage,  // beside a main register, it holds no page 1: nothing shows whose it is
    Unreadable,   // it cannot be read
};

// Whether the journal is certainly another file's (its removal loses nothing), or only cannot be
// shown to be this one's (the file may be half written, and the journal its only way back).
bool certainlyAnotherFiles(ForeignJournal why);

// The steps of settling a journal, in order.
enum class SettleStep {
    Seen,       // a journal to play back is there: the lock is asked for next
    Locked,     // this start holds the register's lock and has seen the journal still there
    Copied,     // the copy of the file and its journal as found is kept
    Tried,      // the journal played back into a scratch copy, and that copy checked
    PlayedBack, // the journal played back into the file
};

// How long a start waits for another desk's start that is settling the same journal: the copies, the
// playback on a scratch copy, its full check and the playback into the file take about 25 s on a
// register of 470 MB (100,000 members, 1,000,000 payments, 2,000,000 transits) on a local disk, most
// of it the check; a folder shared over the network reads and writes slower.
inline constexpr int kSettleWaitMs = 120000;

// What the start did about the journal a write cut short (a program killed, the power cut) leaves
// beside a database.
struct JournalOutcome {
    bool playedBack = false;  // the write was undone: the file is as before it
    bool fileChanged = false; // the database is no longer as it was found
    // The reports database, which its journal could not put back whole, was taken away with its
    // journal, to be made again empty.
    bool remade = false;
    // The copy of the database as it was found, kept beside it before the playback, its journal's
    // copy beside it under the engine's name (copyPath + "-journal"); empty when nothing was played
    // back and the database was not changed.
    QString copyPath;
    std::optional<QString> refusal; // why the database is not to be opened, the journal named
    QString finding;                // what the full check found, when the playback did not pass it
};

// Puts the database back as it was before a write cut short, as the engine does at the first
// opening that may write, but only with a journal that can be the file's, and only once the result
// passes the engine's full check. Only a journal the engine takes as hot is looked at: one a writer
// still holds, or whose header was never completed (first bytes zero), is left alone, and so is the
// file, with no lock taken. A journal seen is settled by one start at a time, under the lock of the
// register's place ("<path>.lck") that the making of a register takes too, waited for up to
// lockWaitMs; under it the journal is looked at again (another desk may have settled it).
//
// A journal that cannot be the file's is refused, and neither file is changed: its header must be a
// journal's, its page size the file's; beside the main register its original size must not be 0 and
// it must hold page 1 (every journal this program leaves hot on a file that had pages does), with
// the file's change counter or the one before, byte for byte the file's page 1 when the counter is
// the file's. Beside the reports database, made in place, a journal of a file being made is played
// back (the file need not have a database's header yet), and one without page 1 is played back as
// well, under the check. Before a playback a copy of the database and of its journal is kept
// (copyPath: one, a later playback's replacing it); without that copy nothing is played back. The
// journal is then played back into a scratch copy of the pair, which must pass the full check before
// the file itself is touched: otherwise the main register is refused with both files as found, and
// the reports database, holding only work tables, is taken away to be made again. After a playback,
// a main register without tables is refused. Another program holding the file is waited for up to
// busyTimeoutMs. `after`, when given, is called after each step.
JournalOutcome settleLeftJournal(const QString& databasePath, DatabaseRole role,
                                 int busyTimeoutMs = kStartBusyTimeoutMs, int lockWaitMs = kSettleWaitMs,
                                 const std::function<void(SettleStep)>& after = {});

// Whether a journal lies beside the database, played back or not: the start shows it is busy then.
bool journalBeside(const QString& databasePath);

// Where the copy of a database is kept before its journal is played back.
QString journalCopyPath(const QString& databasePath);

// Why a journal was refused, naming it; neither file was changed.
QString foreignJournalReason(const QString& journalPath, ForeignJournal why);
// Why a journal that may be the file's was not played back: its copy could not be kept.
QString uncopiedJournalReason(const QString& journalPath, const QString& copyPath,
                              const QString& systemReason);
// Why a journal was not played back: the lock that keeps its settling to one start could not be made.
QString unlockableJournalReason(const QString& journalPath, const QString& lockPath,
                                const QString& systemReason);
// Why the start goes on without the database: another desk has been settling its journal for longer
// than the start waits.
QString settledElsewhereReason(const QString& journalPath);
// Why a journal was not played back into the main register: played back into a scratch copy, the
// result did not pass the full check (`finding`); neither file was changed.
QString failedCheckReason(const QString& journalPath, const QString& finding);
// Why a main register is refused after its journal was played back.
QString emptiedRegisterReason();
// Why a main register is refused after its journal was played back, the result failing the check
// (the file having changed meanwhile from its scratch copy's).
QString damagedAfterPlaybackReason(const QString& finding);

// The message told once, at the start that undid a write cut short: where the copy is.
QString rolledBackMessage(const QString& databasePath, const QString& copyPath);
// The message told at the start that took the reports database away to be made again.
QString remadeReportsMessage(const QString& databasePath, const QString& copyPath, const QString& finding);

// Removes what makings of the main register that ended before they were done (killed, the power
// cut) left beside its place, and a scratch copy a settling left, each only while no start holds
// its lock. Every start runs it, whether it makes the register or finds it in place.
void removeMakingLeftovers(const QString& databasePath);

// Why the file cannot be used, in the engine's words, or nothing when it opens and its schema and
// the first page of each table read (the full check of every page runs in the background after
// the start: platform::IntegrityCheck). The file is opened read-only and never changed (so a journal
// left to play back makes it unreadable: settleLeftJournal comes first); another program holding it
// is waited for up to busyTimeoutMs. An empty file counts as truncated.
std::optional<QString> databaseProblem(const QString& databasePath, int busyTimeoutMs = kStartBusyTimeoutMs);

// The message naming the file and the reason, and saying whether the start changed the file: an
// empty `copyPath` says it did not; otherwise a write cut short was undone in it at this start and
// the copy of the file as it was found is there.
QString unusableDatabaseMessage(const QString& databasePath, const QString& reason,
                                const QString& copyPath = {});

// The message for a program folder where the single-start lock cannot be written.
QString unwritableFolderMessage(const QString& folder);

} // namespace app
