#pragma once
// The journal a write cut short (a program killed, the power cut) leaves beside a database: whether it
// can be the file's own, its settling by one start at a time, and what the operator is told. No
// window here: the start shows the wait window around the settling (StartWait.h).
#include "DatabasePlace.h"
#include "platform/SystemInfo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace app {

// Why a journal left beside a database is not played back into it.
enum class ForeignJournal {
    NotAJournal,            // its header is not a journal's, and its records are not of a file like this one
    NotADatabase,           // the database has no header a journal could be checked against
    Creation,               // the journal of a database being made (original size 0), beside a main register
    PageSize,               // its pages are not the size of the database's
    DamagedHeader,          // one of those three, but its records read as pages of a file like this one
    NoPageSize,             // its header gives no page size, as engines before 3.5.8 wrote it
    OtherVersion,           // its first page seems of another version (another change counter and content)
    FirstPageWithoutHeader, // its first page has no database header
    OtherCounter,           // its first page is the file's own but for the change counter
    OtherFirstPage,         // its first page has the file's change counter but other bytes than the file's
    NoFirstPage,            // beside a main register, it holds no page 1: nothing shows whose it is
    Unreadable,             // it cannot be read
};

// Whether the journal is certainly another file's (its removal loses nothing), or only cannot be
// shown to be this one's (the file may be half written, and the journal its only way back).
//
// The rule: a journal is certainly another file's only where no damage to what no checksum covers can
// make it this file's own. The engine's checksum covers a journal's records alone, and of each only
// the bytes it samples (every 200th one counted back from the page's end: at 4 KB pages none before
// byte 96). It covers neither the journal's header (its first bytes, its counts of records and of
// the file's pages before the write, the nonce every checksum adds, its sector and page sizes), nor a
// record's page number, nor the first bytes of a page, where page 1 holds the database's header and
// its change counter. So:
//  - a journal none of whose records reads as a page of a file of this page size passing its
//    checksum, its header read whichever way damage may have changed it and a record damaged passed
//    over (platform::journalHoldsPagesUnderDamage: its nonce too, each record giving back the one it
//    was written with, the records of a segment agreeing on one), is certainly another's where its
//    header says so: no journal at all, one of another page size, one of a file being made
//    (NotAJournal, PageSize, Creation). Damage that reaches page 1's own record leaves no page 1 for
//    any reader to find, so its other records tell;
//  - a journal whose records do read so (DamagedHeader) is of a file like this one, and so is one
//    that holds page 1: neither what that page's first bytes say of its version (its change counter)
//    nor its content (the file's page 1 may be the one the journal's own commit wrote) shows it is
//    another's (OtherVersion, OtherCounter, OtherFirstPage, FirstPageWithoutHeader);
//  - nor does a page 1 missing (NoFirstPage: its record's page number is not covered either).
bool certainlyAnotherFiles(ForeignJournal why);

// The steps of settling a journal, in order.
enum class SettleStep {
    Seen,       // a journal to play back is there, or a desk is at work on the file: the lock next
    Waiting,    // another desk holds the lock: this start waits for it
    Locked,     // this start holds the lock and has seen the journal still there, to be played back
    Copied,     // the scratch pair is made from the file and its journal as found
    Tried,      // the journal played back into the scratch pair, and the result checked
    Kept,       // the copy of the file and its journal as found is kept, replacing an earlier one
    PlayedBack, // the journal played back into the file
};

// How long a start waits for another desk's start that is settling the same journal: the copies, the
// playback on a scratch copy, its full check and the playback into the file take about 25 s on a
// register of 470 MB (100,000 members, 1,000,000 payments, 2,000,000 transits) on a local disk, most
// of it the check; a folder shared over the network reads and writes slower.
inline constexpr int kSettleWaitMs = 120000;

// What the start did about the journal beside a database.
struct JournalOutcome {
    bool playedBack = false;  // the write was undone: the file is as before it
    bool fileChanged = false; // the database is no longer as it was found
    // The reports database, which its journal could not put back whole (or whose journal could not be
    // its own), was taken away with its journal, to be made again empty; `remadeBecause` says why.
    bool remade = false;
    QString remadeBecause;
    // The copy of the database as it was found, its journal's copy beside it under the engine's name
    // (copyPath + "-journal"); empty when the start did not change the database, or when the pair as
    // found could not be kept (`notKept` saying why).
    QString copyPath;
    QString notKept;
    std::optional<QString> refusal; // why the database is not to be opened, the journal named
};

// Puts the database back as it was before a write cut short, as the engine does at the first
// opening that may write, but only with a journal that can be the file's, and only once the result
// passes the engine's full check. Only a journal the engine takes as hot is looked at: one a writer
// still holds, or whose header was never completed (first bytes zero), is left alone, and so is the
// file, with no lock taken. A journal seen, or one beside a file another desk holds busy (its start
// playing the journal back), is settled by one start at a time under the lock of the database's place
// ("<path>.lck", the lock the making of a register takes too), waited for up to lockWaitMs; under it
// the journal is looked at again, and only the engine's own refusal to read past a journal to play
// back counts (another desk may have settled it; a busy file is then a running desk's commit).
//
// A journal that cannot be the file's is not played back: its header must be a journal's, its page
// size the file's; beside the main register its original size must not be 0 and it must hold page 1
// (every journal this program leaves hot on a file that had pages does), with the file's change
// counter or the one before, byte for byte the file's page 1 when the counter is the file's. Beside the
// reports database, made in place, a journal of a file being made is played back (the file need not
// have a database's header yet), and one without page 1 is played back as well, under the check. The
// journal is first played back into a scratch copy of the file and its journal as found
// ("<path>.prova-del-ripristino"), which must pass the full check; only then is a copy of the pair as
// found kept (copyPath: one, a later playback's replacing it) and the journal played back into the
// file. The main register is otherwise refused with both files as found and an earlier copy left as it
// was; the reports database, holding only work tables, is moved aside under the copy's names with its
// journal and made again: a report never waits for a hand edit. After a playback, a main register
// without tables is refused. Another program holding the file is waited for up to busyTimeoutMs.
// `after`, when given, is called after each step, on the thread that settles.
JournalOutcome settleLeftJournal(const QString& databasePath, DatabaseRole role,
                                 int busyTimeoutMs = startBusyTimeoutMs(), int lockWaitMs = kSettleWaitMs,
                                 const std::function<void(SettleStep)>& after = {});

// Whether a journal lies beside the database, played back or not: the start shows it is busy then.
bool journalBeside(const QString& databasePath);

// What was found of a journal that cannot be shown to be the file's, naming it.
QString foreignJournalFinding(const QString& journalPath, ForeignJournal why);
// Why such a journal was refused, and what to do; neither file was changed.
QString foreignJournalReason(const QString& journalPath, ForeignJournal why);
// Why a journal that may be the file's was not played back: a copy could not be made.
QString uncopiedJournalReason(const QString& journalPath, const QString& copyPath,
                              const QString& systemReason);
// Why a journal was not played back: the lock that keeps its settling to one start could not be had,
// the lock file not made or opened (`failure` NotOpened, with the system's reason) or refused.
QString unlockableJournalReason(const QString& journalPath, const QString& lockPath,
                                platform::FileLock::Failure failure, const QString& systemReason);
// Why the start goes on without the database: another desk has been settling its journal for longer
// than the start waits.
QString settledElsewhereReason(const QString& journalPath);
// What was found of a journal played back into a scratch copy: the result did not pass the full
// check (`finding`).
QString failedCheckFinding(const QString& journalPath, const QString& finding);
// Why such a journal was not played back into the main register, and what to do; neither file was
// changed.
QString failedCheckReason(const QString& journalPath, const QString& finding);
// Why a journal was not played back: the engine did not apply it (its reason).
QString notPlayedBackReason(const QString& journalPath, const QString& engineReason);
// Why a main register is refused after its journal was played back.
QString emptiedRegisterReason();
// Why a main register is refused after its journal was played back, the result failing the check
// (the file having changed meanwhile from its scratch copy's).
QString damagedAfterPlaybackReason(const QString& finding);

// The message told once, at the start that undid a write cut short: where the copy is; for the main
// register, that the operation being saved then was not saved.
QString rolledBackMessage(const QString& databasePath, const QString& copyPath, DatabaseRole role);
// The message told at the start that made the reports database again: why (`because`), and where the
// pair as found was kept, or why it could not be (`notKept`).
QString remadeReportsMessage(const QString& databasePath, const QString& because, const QString& copyPath,
                             const QString& notKept);

} // namespace app
