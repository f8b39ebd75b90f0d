#include "DatabaseStart.h"

#include "platform/Database.h"
#include "platform/DatabaseFiles.h"
#include "platform/IntegrityCheck.h"
#include "platform/SystemInfo.h"

#include <QByteArrayView>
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

QString engineReason(const QSqlError& error) {
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// The files the engine keeps beside a database while it writes, named after the path it opened.
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

void removeWithCompanions(const QString& path) {
    QFile::remove(path);
    for (const char* suffix : kCompanionSuffixes)
        QFile::remove(path + QLatin1String(suffix));
}

QString journalPathOf(const QString& databasePath) {
    return databasePath + QStringLiteral("-journal");
}

// ---- The journal a write cut short leaves beside a database ---------------------------------------

// The engine refuses a read that finds a journal to play back on a connection that cannot write, as
// a write to a read-only database; the driver hands over the code without its detail.
constexpr int kReadOnlyCode = 8;

// Whether the engine takes the journal beside the file as one to play back: no writer holds the
// file, and the journal's header was completed. Asked of a read-only connection, which refuses to
// read rather than play it back.
bool hotJournal(const QString& databasePath, int busyTimeoutMs) {
    if (!journalBeside(databasePath))
        return false;
    const QString name = QStringLiteral("giornale-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    platform::ReadOnlyConnection connection(name, databasePath, busyTimeoutMs);
    if (!connection.open())
        return false;
    QSqlQuery probe(connection.db());
    if (probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return false;
    bool number = false;
    const int code = probe.lastError().nativeErrorCode().toInt(&number);
    return number && (code & 0xFF) == kReadOnlyCode;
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
    const std::optional<platform::JournalHeader> header =
        platform::readJournalHeader(read(0, platform::kJournalHeaderBytes));
    if (!header)
        return ForeignJournal::NotAJournal;
    // The number of pages the file had before the write: none for a database being made.
    const bool creation = header->originalPages == 0;
    if (creation && role == DatabaseRole::Main)
        return ForeignJournal::Creation;
    QFile file(databasePath);
    const QByteArray page1 = file.open(QIODevice::ReadOnly) ? file.read(header->pageSize) : QByteArray();
    const std::optional<platform::DatabaseHeader> database = platform::readDatabaseHeader(page1);
    if (!database) {
        // A making cut short before the file's first page was written: the playback empties it.
        if (creation)
            return std::nullopt;
        return ForeignJournal::NotADatabase;
    }
    if (header->pageSize != database->pageSize)
        return ForeignJournal::PageSize;
    if (creation)
        return std::nullopt; // it holds no page

    // Page 1 in the journal is the file's as the write began. The write moves the change counter on
    // it on by one when it writes page 1 into the file; until then the file's page 1 is that one to
    // the byte. A journal without page 1 shows nothing of the file it was written on: the program's
    // writes never leave one hot beside a file with pages (none reaches the file before its commit,
    // which journals page 1 first). Beside the reports database, which holds only work tables, the
    // full check of the result decides.
    const std::optional<platform::JournalPage> before = platform::journalFirstPage(read);
    if (!before)
        return role == DatabaseRole::Main ? std::optional(ForeignJournal::NoFirstPage) : std::nullopt;
    const std::optional<platform::DatabaseHeader> was = platform::readDatabaseHeader(before->content);
    if (!was)
        return ForeignJournal::OtherVersion;
    if (was->changeCounter + 1 == database->changeCounter)
        return std::nullopt;
    if (was->changeCounter != database->changeCounter || before->content != page1)
        return ForeignJournal::OtherVersion;
    return std::nullopt;
}

// The engine plays the journal back at the first read on a connection that may write. Nothing when
// the read ran, or the engine's reason.
std::optional<QString> playBack(const QString& databasePath, int busyTimeoutMs) {
    const QString name = QStringLiteral("ripristino-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<QString> failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (!db.open()) {
            failure = engineReason(db.lastError());
        } else {
            QSqlQuery schema(db);
            if (!schema.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                failure = engineReason(schema.lastError());
            schema.finish();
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

// Where the journal is first played back, into a copy of the file and its journal as found.
QString trialPath(const QString& databasePath) {
    return databasePath + QStringLiteral(".prova-del-ripristino");
}

// The lock of the main register's place: a making puts its file in place under it, and a start
// settles a journal beside the file under it.
const QLatin1String kLockSuffix(".lck");

QString placeLockPath(const QString& databasePath) {
    return databasePath + kLockSuffix;
}

// Why the engine did not play a journal back, when it gives no reason of its own.
constexpr QLatin1String kNotApplied("il motore non l'ha applicato");

QString notPlayedBackReason(const QString& journalPath, const QString& engineReason) {
    return QStringLiteral("il giornale %1 lasciato da una scrittura interrotta non si è potuto applicare: %2")
        .arg(QDir::toNativeSeparators(journalPath), engineReason);
}

// The settling of a journal already under the place lock, the journal still there.
JournalOutcome settleLocked(const QString& databasePath, DatabaseRole role, int busyTimeoutMs,
                            const std::function<void(SettleStep)>& done) {
    JournalOutcome outcome;
    const QString journal = journalPathOf(databasePath);
    if (const auto why = foreignJournal(databasePath, journal, role)) {
        // A journal gone meanwhile was played back by a desk that holds the file open.
        if (*why != ForeignJournal::Unreadable || QFileInfo::exists(journal))
            outcome.refusal = foreignJournalReason(journal, *why);
        return outcome;
    }
    // The file as found and its journal, kept before the engine changes either.
    const QString copy = journalCopyPath(databasePath);
    QString why;
    if (!platform::copyWholeFile(databasePath, copy, &why)) {
        outcome.refusal = uncopiedJournalReason(journal, copy, why);
        return outcome;
    }
    if (!platform::copyWholeFile(journal, journalPathOf(copy), &why)) {
        removeWithCompanions(copy); // half a copy is none
        outcome.refusal = uncopiedJournalReason(journal, copy, why);
        return outcome;
    }
    done(SettleStep::Copied);

    // The journal played back first into a scratch pair, whose result must pass the full check
    // before the file itself is touched: a journal that only seems the file's would otherwise be
    // found out once the file it was played into is damaged.
    const QString trial = trialPath(databasePath);
    const auto forgetTrial = qScopeGuard([&] { removeWithCompanions(trial); });
    const auto forgetCopy = [&] { removeWithCompanions(copy); };
    // The reports database holds only work tables, made again empty; a report never waits for a
    // hand edit. The pair as found stays in the copy.
    const auto remake = [&] {
        removeWithCompanions(databasePath);
        outcome.remade = outcome.fileChanged = true;
        outcome.playedBack = false;
        outcome.copyPath = copy;
    };
    if (!platform::copyWholeFile(copy, trial, &why) ||
        !platform::copyWholeFile(journalPathOf(copy), journalPathOf(trial), &why)) {
        forgetCopy();
        outcome.refusal = uncopiedJournalReason(journal, trial, why);
        return outcome;
    }
    std::optional<QString> failure = playBack(trial, busyTimeoutMs);
    if (!failure && QFileInfo(journalPathOf(trial)).size() > 0)
        failure = QString(kNotApplied);
    if (!failure)
        if (const auto finding = platform::fullCheckProblem(trial, busyTimeoutMs))
            outcome.finding = *finding;
    done(SettleStep::Tried);
    if (failure) {
        forgetCopy();
        outcome.refusal = notPlayedBackReason(journal, *failure);
        return outcome;
    }
    if (!outcome.finding.isEmpty()) {
        if (role == DatabaseRole::Main) {
            forgetCopy();
            outcome.refusal = failedCheckReason(journal, outcome.finding);
            return outcome;
        }
        remake();
        return outcome;
    }

    failure = playBack(databasePath, busyTimeoutMs);
    outcome.fileChanged = !platform::sameFileContent(databasePath, copy);
    if (QFileInfo(journal).size() > 0) {
        // Not played back: the engine's reason, and whether the file was changed all the same (the
        // copy is kept only then).
        if (outcome.fileChanged)
            outcome.copyPath = copy;
        else
            forgetCopy();
        outcome.refusal = notPlayedBackReason(journal, failure.value_or(QString(kNotApplied)));
        return outcome;
    }
    done(SettleStep::PlayedBack);
    outcome.playedBack = true;
    outcome.copyPath = copy;
    // The file changed between its copy and its playback (a desk already running wrote in it): the
    // check passed by the scratch copy says nothing of it.
    if (!platform::sameFileContent(databasePath, trial))
        if (const auto finding = platform::fullCheckProblem(databasePath, busyTimeoutMs))
            outcome.finding = *finding;
    if (!outcome.finding.isEmpty()) {
        if (role == DatabaseRole::Main)
            outcome.refusal = damagedAfterPlaybackReason(outcome.finding);
        else
            remake();
        return outcome;
    }
    if (role == DatabaseRole::Main && !holdsTables(databasePath, busyTimeoutMs))
        outcome.refusal = emptiedRegisterReason();
    return outcome;
}

// ---- The making of the main database ------------------------------------------------------------

// A new main database is made under "<path>.new-<mark>", its lock beside it.
QString newDatabasePrefix(const QString& databasePath) {
    return databasePath + QStringLiteral(".new");
}

// Removes what earlier makings of the main database left beside its place (their file, its
// journal, their lock), each making's only while no start holds its lock; `own` is this making's.
void removeLeftovers(const QString& databasePath, const QString& own) {
    const QDir folder = QFileInfo(databasePath).absoluteDir();
    const QString ownPath = QFileInfo(own).absoluteFilePath();
    const QString prefix = QFileInfo(newDatabasePrefix(databasePath)).fileName();
    QStringList made;
    for (QString name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix))
            continue;
        for (const QLatin1String suffix :
             {kLockSuffix, QLatin1String("-journal"), QLatin1String("-wal"), QLatin1String("-shm")}) {
            if (name.endsWith(suffix)) {
                name.chop(suffix.size());
                break;
            }
        }
        // Only names the makings give: the fixed one of earlier versions, or one with a mark.
        if ((name == prefix || name.startsWith(prefix + QLatin1Char('-'))) && !made.contains(name))
            made << name;
    }
    for (const QString& name : made) {
        const QString path = folder.filePath(name);
        if (path == ownPath)
            continue;
        platform::FileLock lock;
        if (!lock.take(path + kLockSuffix, false, 0))
            continue; // a start is making it
        removeWithCompanions(path);
        lock.removeAndRelease();
    }
    // The scratch copy of a settling that ended before it was done; a settling holds the place lock.
    if (const QString trial = trialPath(databasePath); QFileInfo::exists(trial)) {
        platform::FileLock lock;
        if (lock.take(placeLockPath(databasePath), false, 0)) {
            removeWithCompanions(trial);
            lock.removeAndRelease();
        }
    }
}

} // namespace

void removeMakingLeftovers(const QString& databasePath) {
    removeLeftovers(databasePath, QString());
}

Creation createMainDatabase(const QString& databasePath, const std::vector<platform::Migration>& migrations,
                            const QVariantMap& receiptRow, const std::function<void(CreationStep)>& after) {
    const auto done = [&](CreationStep step) {
        if (after)
            after(step);
    };
    const auto cannotMake = [&](const QString& why) {
        return platform::DatabaseError(
            platform::dberr::OpenFailed,
            QStringLiteral("Impossibile creare il database '%1': %2").arg(databasePath, why));
    };
    // This start's own file, its lock taken before the file is made and held until it is in place
    // or gone.
    platform::FileLock mine;
    QString made;
    QString why;
    for (int tries = 0;; ++tries) {
        made = newDatabasePrefix(databasePath) + QLatin1Char('-') +
               QUuid::createUuid().toString(QUuid::Id128).left(12);
        if (mine.take(made + kLockSuffix, true, 0, &why))
            break;
        if (tries == 3 || !QFileInfo::exists(made + kLockSuffix))
            throw cannotMake(why);
    }
    const auto forget = [&] {
        removeWithCompanions(made);
        mine.removeAndRelease();
    };
    removeLeftovers(databasePath, made);
    done(CreationStep::LeftoverRemoved);

    const QString name = QStringLiteral("creazione-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        {
            // Through the usual opener, so the new file is written as every other connection writes.
            const QSqlDatabase db = platform::openDatabase(name, made, {});
            platform::Transaction unit(db, platform::Transaction::Immediate);
            int version = 0;
            for (const platform::Migration& migration : migrations) {
                for (const QString& statement : migration.statements)
                    platform::exec(db, statement);
                version = migration.version;
            }
            // A pragma takes no bound parameter; the number comes from the program.
            platform::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
            QStringList assignments;
            QVariantList values;
            for (auto it = receiptRow.cbegin(); it != receiptRow.cend(); ++it) {
                assignments << platform::quotedName(it.key()) + QStringLiteral(" = ?");
                values << it.value();
            }
            if (!receiptRow.isEmpty() &&
                platform::exec(
                    db, QStringLiteral("UPDATE Varie SET ") + assignments.join(QStringLiteral(", ")), values)
                        .numRowsAffected() == 0)
                platform::insertRow(db, QStringLiteral("Varie"), receiptRow);
            done(CreationStep::Built);
            unit.commit();
        }
        done(CreationStep::Committed);
        platform::closeDatabase(name);
        done(CreationStep::Closed);
    } catch (...) {
        platform::closeDatabase(name);
        forget();
        throw;
    }

    // Into place one making at a time. A journal left beside a missing database belongs to no
    // database any more (the engine would play it back into the new file at its first opening and
    // cut it short); once a making has put its file in place, a journal there is a desk's writing.
    platform::FileLock place;
    if (!place.take(placeLockPath(databasePath), false, kStartBusyTimeoutMs, &why)) {
        forget();
        throw cannotMake(why);
    }
    if (const QFileInfo there(databasePath); !there.exists() && !there.isSymLink())
        for (const char* suffix : kCompanionSuffixes)
            QFile::remove(databasePath + QLatin1String(suffix));
    const bool moved = platform::moveFileWithoutReplacing(made, databasePath, &why);
    const QFileInfo there(databasePath);
    const bool taken = there.exists() || there.isSymLink();
    place.removeAndRelease();
    if (!moved) {
        forget();
        if (taken)
            return Creation::FoundThere;
        throw cannotMake(why);
    }
    mine.removeAndRelease();
    done(CreationStep::InPlace);
    return Creation::Made;
}

JournalOutcome settleLeftJournal(const QString& databasePath, DatabaseRole role, int busyTimeoutMs,
                                 int lockWaitMs, const std::function<void(SettleStep)>& after) {
    const auto done = [&](SettleStep step) {
        if (after)
            after(step);
    };
    if (!hotJournal(databasePath, busyTimeoutMs))
        return {}; // no lock taken: a start on a read-only folder opens as ever
    done(SettleStep::Seen);
    // One start at a time: two desks started together after a power cut would otherwise replace each
    // other's copy and play one journal back twice.
    const QString journal = journalPathOf(databasePath);
    platform::FileLock lock;
    QString why;
    bool heldElsewhere = false;
    if (!lock.take(placeLockPath(databasePath), false, lockWaitMs, &why, &heldElsewhere)) {
        JournalOutcome outcome;
        outcome.refusal = heldElsewhere ? settledElsewhereReason(journal)
                                        : unlockableJournalReason(journal, placeLockPath(databasePath), why);
        return outcome;
    }
    const auto unlock = qScopeGuard([&] { lock.removeAndRelease(); });
    // Looked at again: the desk that held the lock may have settled it.
    if (!hotJournal(databasePath, busyTimeoutMs))
        return {};
    done(SettleStep::Locked);
    return settleLocked(databasePath, role, busyTimeoutMs, done);
}

bool journalBeside(const QString& databasePath) {
    return QFileInfo(journalPathOf(databasePath)).size() > 0;
}

QString journalCopyPath(const QString& databasePath) {
    return databasePath + QStringLiteral(".prima-del-ripristino");
}

bool certainlyAnotherFiles(ForeignJournal why) {
    switch (why) {
    case ForeignJournal::NotAJournal:
    case ForeignJournal::Creation:
    case ForeignJournal::PageSize:
    case ForeignJournal::OtherVersion:
        return true;
    case ForeignJournal::NotADatabase:
    case ForeignJournal::NoFirstPage:
    case ForeignJournal::Unreadable:
        return false;
    }
    return false;
}

namespace {

// What the operator is told to do about a journal that may be the file's own: the file may be half
// written, and the journal is then its only way back.
const QString kUncertainJournalAdvice = QStringLiteral(
    "il file potrebbe essere scritto a metà: va ripristinato da una copia, oppure file e giornale vanno "
    "conservati così come sono per chi cura il sistema");

} // namespace

QString foreignJournalReason(const QString& journalPath, ForeignJournal why) {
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
        detail = QStringLiteral("è stato scritto su un altro file, o su un'altra versione di questo");
        break;
    case ForeignJournal::NoFirstPage:
        detail = QStringLiteral("non contiene la prima pagina del file");
        break;
    case ForeignJournal::Unreadable:
        detail = QStringLiteral("non si può leggere");
        break;
    }
    if (certainlyAnotherFiles(why))
        return QStringLiteral("accanto al file c'è il giornale di una scrittura interrotta, %1, che non può "
                              "essere di questo database (%2); non è stato applicato né modificato, e va "
                              "tolto perché il database si possa aprire")
            .arg(QDir::toNativeSeparators(journalPath), detail);
    return QStringLiteral("accanto al file c'è il giornale di una scrittura interrotta, %1, che non si può "
                          "riconoscere come di questo database (%2); non è stato applicato né modificato, "
                          "e %3")
        .arg(QDir::toNativeSeparators(journalPath), detail, kUncertainJournalAdvice);
}

namespace {

// Why a journal that may be the file's was not played back: what the start could not do first
// (`step`, naming its file), with the system's reason.
QString unsettledJournalReason(const QString& journalPath, const QString& step, const QString& systemReason) {
    return QStringLiteral(
               "accanto al file c'è il giornale di una scrittura interrotta, %1, da applicare prima "
               "di aprire il database, ma non è stato possibile %2 (%3); il giornale non è stato "
               "applicato né modificato")
        .arg(QDir::toNativeSeparators(journalPath), step, systemReason);
}

} // namespace

QString uncopiedJournalReason(const QString& journalPath, const QString& copyPath,
                              const QString& systemReason) {
    return unsettledJournalReason(
        journalPath, QStringLiteral("tenerne prima una copia in %1").arg(QDir::toNativeSeparators(copyPath)),
        systemReason);
}

QString unlockableJournalReason(const QString& journalPath, const QString& lockPath,
                                const QString& systemReason) {
    return unsettledJournalReason(
        journalPath,
        QStringLiteral("creare il blocco %1 che lo riserva a una postazione alla volta")
            .arg(QDir::toNativeSeparators(lockPath)),
        systemReason);
}

QString settledElsewhereReason(const QString& journalPath) {
    return QStringLiteral(
               "un'altra postazione sta riportando il database com'era prima della scrittura interrotta "
               "lasciata nel giornale %1, e non ha ancora finito; riavviare il programma quando avrà finito")
        .arg(QDir::toNativeSeparators(journalPath));
}

QString failedCheckReason(const QString& journalPath, const QString& finding) {
    return QStringLiteral(
               "accanto al file c'è il giornale di una scrittura interrotta, %1, ma applicato a una copia "
               "di prova ha dato un database che non supera la verifica di integrità (%2); il giornale non "
               "è stato applicato al file, file e giornale sono come sono stati trovati, e %3")
        .arg(QDir::toNativeSeparators(journalPath), finding, kUncertainJournalAdvice);
}

QString emptiedRegisterReason() {
    return QStringLiteral("annullata la scrittura interrotta, il database non contiene più nessuna tabella");
}

QString damagedAfterPlaybackReason(const QString& finding) {
    return QStringLiteral(
               "annullata la scrittura interrotta, il database non supera la verifica di integrità (%1)")
        .arg(finding);
}

QString rolledBackMessage(const QString& databasePath, const QString& copyPath) {
    return QStringLiteral(
               "Il database %1 era rimasto a metà di una scrittura interrotta (il programma o il "
               "computer si erano fermati durante una registrazione): la scrittura è stata annullata, "
               "il database è tornato com'era prima di essa e ha superato la verifica di integrità.\n"
               "Una copia del database e del suo giornale, com'erano prima dell'annullamento, è stata "
               "tenuta in %2 e %3.")
        .arg(QDir::toNativeSeparators(databasePath), QDir::toNativeSeparators(copyPath),
             QDir::toNativeSeparators(journalPathOf(copyPath)));
}

QString remadeReportsMessage(const QString& databasePath, const QString& copyPath, const QString& finding) {
    return QStringLiteral(
               "Il database dei report %1 era rimasto a metà di una scrittura interrotta, e il suo giornale "
               "%2 non lo riporta a un database integro (%3): il database, che contiene solo tabelle di "
               "lavoro, è stato creato di nuovo vuoto.\n"
               "Una copia del database e del suo giornale, com'erano, è stata tenuta in %4 e %5.")
        .arg(QDir::toNativeSeparators(databasePath), QDir::toNativeSeparators(journalPathOf(databasePath)),
             finding, QDir::toNativeSeparators(copyPath), QDir::toNativeSeparators(journalPathOf(copyPath)));
}

MissingDatabase missingMainDatabase(const QString& databasePath, bool settingsFileExists) {
    const QFileInfo file(databasePath);
    if (file.exists() || file.isSymLink())
        return MissingDatabase::None;
    // A folder that is not there cannot receive a new file: the opening reports it.
    if (!file.absoluteDir().exists())
        return MissingDatabase::None;
    return settingsFileExists ? MissingDatabase::Ask : MissingDatabase::CreateQuiet;
}

QString missingDatabaseQuestion(const QString& databasePath) {
    return QStringLiteral("Il database %1 non è stato trovato.\n"
                          "Creare un nuovo database vuoto in questa posizione?\n"
                          "Rispondendo No il programma termina.")
        .arg(QDir::toNativeSeparators(databasePath));
}

std::optional<QString> databaseProblem(const QString& databasePath, int busyTimeoutMs) {
    const QFileInfo file(databasePath);
    if (file.isDir())
        return QStringLiteral("al suo posto c'è una cartella");
    if (!file.exists())
        return QStringLiteral("il file non esiste");
    if (file.size() == 0)
        return QStringLiteral("il file è vuoto (troncato)");

    const QString name = QStringLiteral("verifica-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    platform::ReadOnlyConnection connection(name, databasePath, busyTimeoutMs);
    if (!connection.open())
        return engineReason(connection.db().lastError());
    // The schema and the first page of every table: enough to find a file that is not a database,
    // cut short or overwritten at its start. Reading every page is the background check's work
    // (platform::IntegrityCheck), which a large register would otherwise make the start wait for.
    QSqlQuery tables(connection.db());
    tables.setForwardOnly(true);
    if (!tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return engineReason(tables.lastError());
    QStringList firstRows;
    while (tables.next()) {
        firstRows << QStringLiteral("(SELECT 1 FROM %1 LIMIT 1)")
                         .arg(platform::quotedName(tables.value(0).toString()));
    }
    if (tables.lastError().isValid())
        return engineReason(tables.lastError());
    // One statement for all the tables: each one's first page is read all the same.
    if (!firstRows.isEmpty()) {
        QSqlQuery first(connection.db());
        first.setForwardOnly(true);
        if (!first.exec(QStringLiteral("SELECT ") + firstRows.join(QLatin1Char(','))))
            return engineReason(first.lastError());
        first.next();
        if (first.lastError().isValid())
            return engineReason(first.lastError());
    }
    return std::nullopt;
}

QString unusableDatabaseMessage(const QString& databasePath, const QString& reason, const QString& copyPath) {
    if (copyPath.isEmpty())
        return QStringLiteral("Impossibile aprire il database %1: %2.\n"
                              "Il programma prosegue senza questo database; il file non è stato modificato.")
            .arg(QDir::toNativeSeparators(databasePath), reason);
    return QStringLiteral(
               "Impossibile aprire il database %1: %2.\n"
               "Il programma prosegue senza questo database. Il file è stato modificato: una scrittura "
               "interrotta vi è stata annullata, e una copia del file e del suo giornale com'erano prima "
               "è in %3 e %4.")
        .arg(QDir::toNativeSeparators(databasePath), reason, QDir::toNativeSeparators(copyPath),
             QDir::toNativeSeparators(journalPathOf(copyPath)));
}

QString unwritableFolderMessage(const QString& folder) {
    return QStringLiteral("Impossibile scrivere nella cartella del programma %1: il programma non può "
                          "essere avviato.")
        .arg(QDir::toNativeSeparators(folder));
}

} // namespace app
