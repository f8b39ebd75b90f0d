#include "LeftJournal.h"

#include "platform/Database.h"
#include "platform/DatabaseFiles.h"
#include "platform/IntegrityCheck.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace app {

namespace {

// What a first look at the file finds beside it.
enum class Look {
    Nothing, // no journal, or one a writer holds, or one whose header was never completed
    Hot,     // a journal the engine would play back at the first read that may write
    Busy,    // a journal, and the file held by another program longer than the start waits
};

// The engine refuses a read that finds a journal to play back on a connection that cannot write, as
// a write to a read-only database; a file held by another connection's write lock it finds busy.
// Their primary codes are enough here, whatever detail the extended code adds.
constexpr int kReadOnlyCode = 8;
constexpr int kBusyCode = 5;

// Whether the engine takes the journal beside the file as one to play back: no writer holds the
// file, and the journal's header was completed. Asked of a read-only connection, which refuses to
// read rather than play it back.
Look lookAtJournal(const QString& databasePath, int busyTimeoutMs) {
    if (!journalBeside(databasePath))
        return Look::Nothing;
    const QString name = QStringLiteral("giornale-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    platform::ReadOnlyConnection connection(name, databasePath, busyTimeoutMs);
    if (!connection.open())
        return Look::Nothing;
    QSqlQuery probe(connection.db());
    if (probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return Look::Nothing;
    const int code = platform::engineCode(probe.lastError());
    return code == kReadOnlyCode ? Look::Hot : code == kBusyCode ? Look::Busy : Look::Nothing;
}

// Whether the file's page 1 and the journal's are the same but for the change counter (bytes 24-27),
// which no checksum covers.
bool sameButTheCounter(const QByteArray& journalPage, const QByteArray& filePage) {
    constexpr qsizetype kCounter = 24;
    constexpr qsizetype kCounterEnd = 28;
    return journalPage.size() == filePage.size() && journalPage.size() > kCounterEnd &&
           QByteArrayView(journalPage).first(kCounter) == QByteArrayView(filePage).first(kCounter) &&
           QByteArrayView(journalPage).sliced(kCounterEnd) == QByteArrayView(filePage).sliced(kCounterEnd);
}

// Whether the journal can be the database's; nothing when it can.
std::optional<ForeignJournal> foreignJournal(const QString& databasePath, const QString& journalPath,
                                             DatabaseRole role) {
    QFile journal(journalPath);
    if (!journal.open(QIODevice::ReadOnly))
        return ForeignJournal::Unreadable;
    const auto read = [&journal](qint64 offset, qint64 length) {
        return journal.seek(offset) ? journal.read(length) : QByteArray();
    };
    QFile file(databasePath);
    const bool fileRead = file.open(QIODevice::ReadOnly);
    const std::optional<platform::DatabaseHeader> database =
        fileRead ? platform::readDatabaseHeader(file.read(platform::kDatabaseHeaderBytes)) : std::nullopt;
    const QByteArray page1 = database && file.seek(0) ? file.read(database->pageSize) : QByteArray();
    // No checksum covers a journal's header: what it says that shows another file may be damage on
    // the disk. When its records, read as that damage may have it (certainlyAnotherFiles), the damage
    // reaching some of them too, read as pages of this file's page size that pass their checksums, the
    // journal is of a file like this one, damaged, and may be this one's.
    const auto unlessDamaged = [&](ForeignJournal certain) {
        if (database && platform::journalHoldsPagesUnderDamage(read, database->pageSize,
                                                               quint32(file.size() / database->pageSize)))
            return ForeignJournal::DamagedHeader;
        return certain;
    };
    const std::optional<platform::JournalHeader> header =
        platform::readJournalHeader(read(0, platform::kJournalHeaderBytes));
    if (!header)
        return unlessDamaged(ForeignJournal::NotAJournal);
    // The number of pages the file had before the write: none for a database being made.
    const bool creation = header->originalPages == 0;
    if (creation && role == DatabaseRole::Main)
        return unlessDamaged(ForeignJournal::Creation);
    if (!database) {
        // A making cut short before the file's first page was written: the playback empties it.
        if (creation)
            return std::nullopt;
        return ForeignJournal::NotADatabase;
    }
    // Engines before 3.5.8 wrote no page size, and the engine plays such a journal back with the file's.
    if (header->pageSize == 0)
        return ForeignJournal::NoPageSize;
    if (header->pageSize != database->pageSize)
        return unlessDamaged(ForeignJournal::PageSize);
    if (creation)
        return std::nullopt; // it holds no page

    // Page 1 in the journal is the file's as the write began. The write moves the change counter on
    // it on by one when it writes page 1 into the file; until then the file's page 1 is that one to
    // the byte. A journal without page 1 shows nothing of the file it was written on: every journal
    // the program's writes leave hot beside a file with pages holds it (a write journals page 1 before
    // any page of it reaches the file). Beside the reports database, which holds only work tables, the
    // full check of the result decides.
    const std::optional<platform::JournalPage> before = platform::journalFirstPage(read);
    if (!before)
        return role == DatabaseRole::Main ? std::optional(ForeignJournal::NoFirstPage) : std::nullopt;
    // The page's checksum samples none of its first bytes, where the database's header lies.
    const std::optional<platform::DatabaseHeader> was = platform::readDatabaseHeader(before->content);
    if (!was)
        return ForeignJournal::FirstPageWithoutHeader;
    if (was->changeCounter + 1 == database->changeCounter)
        return std::nullopt;
    // Another counter: another version's page 1, or this one's with its counter damaged, the file's
    // page 1 written by the journal's own commit since; nothing covered tells which.
    if (was->changeCounter != database->changeCounter)
        return sameButTheCounter(before->content, page1) ? ForeignJournal::OtherCounter
                                                         : ForeignJournal::OtherVersion;
    // The same counter and other bytes: another copy's, or the file's own page 1 torn by a power cut
    // while the commit wrote it (a schema's change leaves the counter where the sector cut it).
    if (before->content != page1)
        return ForeignJournal::OtherFirstPage;
    return std::nullopt;
}

// Why the engine did not play a journal back, when it gives no reason of its own.
constexpr QLatin1String kNotApplied("il motore non l'ha applicato");

// The engine plays the journal back at the first read on a connection that may write. Nothing when
// the read ran, or the engine's reason in the operator's words. `trial`, for the scratch pair the
// settling made: the file is the one made (a link put at its name meanwhile is never reached), the
// journal must be gone after the read, and the result's full check is run on the same connection
// (`finding`).
std::optional<QString> playBack(const QString& databasePath, int busyTimeoutMs,
                                std::optional<QString>* trial = nullptr) {
    const QString name = QStringLiteral("ripristino-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<QString> failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (!db.open()) {
            failure = platform::failureWords(db.lastError(), platform::FailureMoment::Start, databasePath);
        } else if (trial && !platform::opensFileItself(db, databasePath)) {
            failure = linkInPlaceReason(databasePath);
        } else {
            QSqlQuery schema(db);
            if (!schema.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                failure =
                    platform::failureWords(schema.lastError(), platform::FailureMoment::Start, databasePath);
            schema.finish();
            if (trial && !failure)
                failure = journalBeside(databasePath) ? std::optional<QString>(kNotApplied) : std::nullopt;
            if (trial && !failure)
                *trial = platform::fullCheckProblem(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}

// False only for a file that reads and holds no table.
bool holdsTables(const QString& databasePath, int busyTimeoutMs) {
    const QString name = QStringLiteral("tabelle-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    platform::ReadOnlyConnection connection(name, databasePath, busyTimeoutMs);
    if (!connection.open())
        return true; // the check that follows says why
    QSqlQuery tables(connection.db());
    if (!tables.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'")) ||
        !tables.next())
        return true;
    return tables.value(0).toInt() > 0;
}

// Keeps a copy of the file and its journal as they are now, made whole under the names of a copy
// being made before it takes the kept pair's place. A pair that could not be placed goes, unless its
// file has moved already (its journal is then where `why` says).
bool keepCopy(const QString& databasePath, QString* why) {
    const QString pending = pendingCopyPath(databasePath);
    const bool kept = platform::copyWholeFile(databasePath, pending, why) &&
                      platform::copyWholeFile(journalPathOf(databasePath), journalPathOf(pending), why) &&
                      placeCopy(pending, databasePath, why);
    if (!kept && QFileInfo::exists(pending))
        removeWithCompanions(pending);
    return kept;
}

// The settling of a journal already under the place lock, the journal still there.
JournalOutcome settleLocked(const QString& databasePath, DatabaseRole role, int busyTimeoutMs,
                            const std::function<void(SettleStep)>& done) {
    JournalOutcome outcome;
    const QString journal = journalPathOf(databasePath);
    const QString copy = journalCopyPath(databasePath);
    const bool reports = role == DatabaseRole::Reports;
    // The reports database holds only work tables, made again empty: a report never waits for a hand
    // edit. `movedAside`: the pair as found is kept by moving it under the copy's names (otherwise it
    // was kept before the playback, and the file only goes).
    const auto remake = [&](const QString& because, bool movedAside) {
        outcome.remade = outcome.fileChanged = true;
        outcome.playedBack = false;
        outcome.remadeBecause = because;
        QString why;
        if (!movedAside)
            outcome.copyPath = copy;
        else if (placeCopy(databasePath, databasePath, &why))
            outcome.copyPath = copy;
        else
            outcome.notKept = why;
        removeWithCompanions(databasePath);
        if (QFileInfo::exists(databasePath) || QFileInfo::exists(journal))
            outcome.refusal = QStringLiteral("non è stato possibile toglierlo per crearlo di nuovo (%1)")
                                  .arg(outcome.notKept.isEmpty() ? because : outcome.notKept);
        return outcome;
    };
    // Before the file is touched: a journal gone meanwhile was played back by a desk that holds the
    // file open (the engine does so at that desk's next read), and is no journal; the start's own
    // check then opens the file. Otherwise the main register is refused with the reason, and the
    // reports database moved aside with its journal and made again (`finding`: what was found of it).
    const auto refuse = [&](const QString& reason, const QString& finding) {
        if (!journalBeside(databasePath))
            return JournalOutcome{};
        if (reports)
            return remake(finding, true);
        outcome.refusal = reason;
        return outcome;
    };

    if (const auto why = foreignJournal(databasePath, journal, role))
        return refuse(foreignJournalReason(journal, *why), foreignJournalFinding(journal, *why));

    // The journal played back first into a scratch pair made from the file and its journal as found,
    // whose result must pass the full check before the file itself is touched: a journal that only
    // seems the file's would otherwise be found out once the file it was played into is damaged.
    const QString trial = trialPath(databasePath);
    const auto forgetTrial = qScopeGuard([&] { removeWithCompanions(trial); });
    QString why;
    if (!platform::copyWholeFile(databasePath, trial, &why) ||
        !platform::copyWholeFile(journal, journalPathOf(trial), &why)) {
        const QString reason = uncopiedJournalReason(journal, trial, why);
        return refuse(reason, reason);
    }
    done(SettleStep::Copied);
    std::optional<QString> finding;
    std::optional<QString> failure = playBack(trial, busyTimeoutMs, &finding);
    done(SettleStep::Tried);
    if (failure) {
        const QString reason = notPlayedBackReason(journal, *failure);
        return refuse(reason, reason);
    }
    if (finding)
        return refuse(failedCheckReason(journal, *finding), failedCheckFinding(journal, *finding));

    // The trial passed: the pair as found is kept, and only then is the file touched.
    if (!keepCopy(databasePath, &why)) {
        const QString reason = uncopiedJournalReason(journal, copy, why);
        return refuse(reason, reason);
    }
    done(SettleStep::Kept);
    failure = playBack(databasePath, busyTimeoutMs);
    outcome.fileChanged = !platform::sameFileContent(databasePath, copy);
    if (journalBeside(databasePath)) {
        // Not played back: the engine's reason, and whether the file was changed all the same (the
        // copy is named only then; it stays either way, as the copy of the last pair tried).
        if (outcome.fileChanged)
            outcome.copyPath = copy;
        outcome.refusal = notPlayedBackReason(journal, failure.value_or(QString(kNotApplied)));
        return outcome;
    }
    done(SettleStep::PlayedBack);
    outcome.playedBack = true;
    outcome.copyPath = copy;
    // The file changed between its copy and its playback (a desk already running wrote in it): the
    // check passed by the scratch copy says nothing of it.
    if (!platform::sameFileContent(databasePath, trial))
        finding = platform::fullCheckProblem(databasePath, busyTimeoutMs);
    if (finding) {
        if (reports)
            return remake(damagedAfterPlaybackReason(*finding), false);
        outcome.refusal = damagedAfterPlaybackReason(*finding);
        return outcome;
    }
    if (role == DatabaseRole::Main && !holdsTables(databasePath, busyTimeoutMs))
        outcome.refusal = emptiedRegisterReason();
    return outcome;
}

} // namespace

JournalOutcome settleLeftJournal(const QString& databasePath, DatabaseRole role, int busyTimeoutMs,
                                 int lockWaitMs, const std::function<void(SettleStep)>& after) {
    const auto done = [&](SettleStep step) {
        if (after)
            after(step);
    };
    const Look first = lookAtJournal(databasePath, busyTimeoutMs);
    if (first == Look::Nothing)
        return {}; // no lock taken: a start on a read-only folder opens as ever
    done(SettleStep::Seen);
    // One start at a time: two desks started together after a power cut would otherwise replace each
    // other's copy and play one journal back twice. A file busy with a journal beside it is a desk's
    // work on it: most likely another start playing the journal back, waited for under the lock too.
    const QString journal = journalPathOf(databasePath);
    const QString lockPath = placeLockPath(databasePath);
    platform::FileLock lock;
    QString why;
    auto failure = platform::FileLock::Failure::None;
    bool taken = takePlaceLock(lock, databasePath, 0, &why, &failure);
    if (!taken && failure == platform::FileLock::Failure::HeldElsewhere) {
        done(SettleStep::Waiting);
        taken = takePlaceLock(lock, databasePath, lockWaitMs, &why, &failure);
    }
    if (!taken) {
        JournalOutcome outcome;
        if (failure == platform::FileLock::Failure::HeldElsewhere)
            outcome.refusal = settledElsewhereReason(journal);
        else if (first == Look::Hot)
            outcome.refusal = unlockableJournalReason(journal, lockPath, failure, why);
        // A busy file on a folder this desk may only read: opened as ever, the engine waiting for it.
        return outcome;
    }
    const auto unlock = qScopeGuard([&] { lock.removeAndRelease(); });
    // Looked at again: the desk that held the lock may have settled it, and a file busy now is a
    // running desk's own commit, whose journal is no journal to settle.
    if (lookAtJournal(databasePath, busyTimeoutMs) != Look::Hot)
        return {};
    done(SettleStep::Locked);
    return settleLocked(databasePath, role, busyTimeoutMs, done);
}

bool journalBeside(const QString& databasePath) {
    return QFileInfo(journalPathOf(databasePath)).size() > 0;
}

bool certainlyAnotherFiles(ForeignJournal why) {
    switch (why) {
    // Each only where no page of a file like this one reads in it (foreignJournal).
    case ForeignJournal::NotAJournal:
    case ForeignJournal::Creation:
    case ForeignJournal::PageSize:
        return true;
    case ForeignJournal::OtherVersion:
    case ForeignJournal::NotADatabase:
    case ForeignJournal::DamagedHeader:
    case ForeignJournal::NoPageSize:
    case ForeignJournal::FirstPageWithoutHeader:
    case ForeignJournal::OtherCounter:
    case ForeignJournal::OtherFirstPage:
    case ForeignJournal::NoFirstPage:
    case ForeignJournal::Unreadable:
        return false;
    }
    return false;
}

namespace {

// What the operator is told to do about a journal that may be the file's own: the file may be half
// written, and the journal is then its only way back. Put back from a copy, the file would find the
// journal still beside it and be refused again: it is set aside, never deleted.
const QString kUncertainJournalAdvice = QStringLiteral(
    "il file potrebbe essere scritto a metà: va ripristinato da una copia, spostando il giornale in "
    "un'altra cartella (da conservare, non da cancellare), oppure file e giornale vanno conservati così "
    "come sono per chi cura il sistema");

} // namespace

QString foreignJournalFinding(const QString& journalPath, ForeignJournal why) {
    QString detail;
    switch (why) {
    case ForeignJournal::NotAJournal:
        detail = QStringLiteral("la sua intestazione non è quella di un giornale");
        break;
    case ForeignJournal::NotADatabase:
        detail = QStringLiteral("il file non ha l'intestazione di un database");
        break;
    case ForeignJournal::Creation:
        detail = QStringLiteral("è il giornale della creazione di un database");
        break;
    case ForeignJournal::PageSize:
        detail = QStringLiteral("le sue pagine non sono della dimensione di quelle del file");
        break;
    case ForeignJournal::OtherVersion:
        detail = QStringLiteral(
            "la prima pagina che contiene sembra di un altro file, o di un'altra versione di questo, ma "
            "il suo contatore delle modifiche, che nessun controllo copre, potrebbe essere danneggiato");
        break;
    case ForeignJournal::DamagedHeader:
        detail = QStringLiteral("la sua intestazione, che nessun controllo copre, è danneggiata, ma contiene "
                                "pagine di un file come questo");
        break;
    case ForeignJournal::NoPageSize:
        detail =
            QStringLiteral("non indica la dimensione delle sue pagine, come facevano versioni molto vecchie "
                           "del motore del database");
        break;
    case ForeignJournal::FirstPageWithoutHeader:
        detail =
            QStringLiteral("la prima pagina che contiene non ha l'intestazione di un database, che nessun "
                           "controllo copre");
        break;
    case ForeignJournal::OtherCounter:
        detail = QStringLiteral("la prima pagina che contiene è quella del file salvo il contatore delle "
                                "modifiche, che nessun controllo copre");
        break;
    case ForeignJournal::OtherFirstPage:
        detail =
            QStringLiteral("la prima pagina che contiene è diversa da quella del file alla stessa versione");
        break;
    case ForeignJournal::NoFirstPage:
        detail = QStringLiteral("non contiene la prima pagina del file");
        break;
    case ForeignJournal::Unreadable:
        detail = QStringLiteral("non si può leggere");
        break;
    }
    return QStringLiteral("accanto al file c'è il giornale di una scrittura interrotta, %1, che %2 (%3)")
        .arg(QDir::toNativeSeparators(journalPath),
             certainlyAnotherFiles(why) ? QStringLiteral("non può essere di questo database")
                                        : QStringLiteral("non si può riconoscere come di questo database"),
             detail);
}

QString foreignJournalReason(const QString& journalPath, ForeignJournal why) {
    return foreignJournalFinding(journalPath, why) +
           QStringLiteral("; non è stato applicato né modificato, e %1")
               .arg(certainlyAnotherFiles(why) ? QStringLiteral("va tolto perché il database si possa aprire")
                                               : kUncertainJournalAdvice);
}

namespace {

// Why a journal that may be the file's was not played back: what the start could not do first
// (`step`, naming its file), with its reason.
QString unsettledJournalReason(const QString& journalPath, const QString& step, const QString& reason) {
    return QStringLiteral(
               "accanto al file c'è il giornale di una scrittura interrotta, %1, da applicare prima "
               "di aprire il database, ma non è stato possibile %2 (%3); il giornale non è stato "
               "applicato né modificato")
        .arg(QDir::toNativeSeparators(journalPath), step, reason);
}

} // namespace

QString uncopiedJournalReason(const QString& journalPath, const QString& copyPath,
                              const QString& systemReason) {
    return unsettledJournalReason(
        journalPath, QStringLiteral("tenerne prima una copia in %1").arg(QDir::toNativeSeparators(copyPath)),
        systemReason);
}

QString unlockableJournalReason(const QString& journalPath, const QString& lockPath,
                                platform::FileLock::Failure failure, const QString& systemReason) {
    const bool refused = failure == platform::FileLock::Failure::Refused;
    return unsettledJournalReason(
        journalPath,
        QStringLiteral("%1 il file %2, che riserva il ripristino a una postazione alla volta")
            .arg(refused ? QStringLiteral("bloccare") : QStringLiteral("creare o aprire"),
                 QDir::toNativeSeparators(lockPath)),
        refused ? unlockableFileReason(QString()) : systemReason);
}

QString settledElsewhereReason(const QString& journalPath) {
    return QStringLiteral(
               "un'altra postazione sta riportando il database com'era prima della scrittura interrotta "
               "lasciata nel giornale %1, e non ha ancora finito; riavviare il programma quando avrà finito")
        .arg(QDir::toNativeSeparators(journalPath));
}

QString failedCheckFinding(const QString& journalPath, const QString& finding) {
    return QStringLiteral(
               "accanto al file c'è il giornale di una scrittura interrotta, %1, ma applicato a una "
               "copia di prova ha dato un database che non supera la verifica di integrità (%2)")
        .arg(QDir::toNativeSeparators(journalPath), finding);
}

QString failedCheckReason(const QString& journalPath, const QString& finding) {
    return failedCheckFinding(journalPath, finding) +
           QStringLiteral("; il giornale non è stato applicato al file, file e giornale sono come sono stati "
                          "trovati, e %1")
               .arg(kUncertainJournalAdvice);
}

QString notPlayedBackReason(const QString& journalPath, const QString& engineReason) {
    return QStringLiteral("il giornale %1 lasciato da una scrittura interrotta non si è potuto applicare: %2")
        .arg(QDir::toNativeSeparators(journalPath), engineReason);
}

QString emptiedRegisterReason() {
    return QStringLiteral("annullata la scrittura interrotta, il database non contiene più nessuna tabella");
}

QString damagedAfterPlaybackReason(const QString& finding) {
    return QStringLiteral(
               "annullata la scrittura interrotta, il database non supera la verifica di integrità (%1)")
        .arg(finding);
}

QString rolledBackMessage(const QString& databasePath, const QString& copyPath, DatabaseRole role) {
    QString message =
        QStringLiteral(
            "Il database %1 era rimasto a metà di una scrittura interrotta (il programma o il "
            "computer si erano fermati durante una registrazione): la scrittura è stata annullata, "
            "il database è tornato com'era prima di essa e ha superato la verifica di integrità.\n")
            .arg(QDir::toNativeSeparators(databasePath));
    if (role == DatabaseRole::Main)
        message +=
            QStringLiteral("L'operazione che si stava registrando in quel momento non è stata salvata: "
                           "va controllata e, se serve, fatta di nuovo.\n");
    return message +
           QStringLiteral("Una copia del database e del suo giornale, com'erano prima "
                          "dell'annullamento, è stata tenuta in %1 e %2.")
               .arg(QDir::toNativeSeparators(copyPath), QDir::toNativeSeparators(journalPathOf(copyPath)));
}

QString remadeReportsMessage(const QString& databasePath, const QString& because, const QString& copyPath,
                             const QString& notKept) {
    const QString kept =
        copyPath.isEmpty()
            ? QStringLiteral("Non è stato possibile conservare il database e il suo giornale com'erano (%1).")
                  .arg(notKept)
            : QStringLiteral("Il database e il suo giornale, com'erano, sono stati conservati in %1 e %2.")
                  .arg(QDir::toNativeSeparators(copyPath), QDir::toNativeSeparators(journalPathOf(copyPath)));
    return QStringLiteral(
               "Il database dei report %1 non si poteva aprire così com'era: %2.\n"
               "Il database, che contiene solo tabelle di lavoro, è stato creato di nuovo vuoto. %3")
        .arg(QDir::toNativeSeparators(databasePath), because, kept);
}

} // namespace app
