#include "DatabaseStart.h"

#include "platform/Database.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include <sqlite3.h>

namespace app {

namespace {

// Why a making of the register could not take a lock file beside it (`lockPath`, kept for `purpose`),
// naming the file, with what to do: `why` is the system's reason in the operator's words.
QString lockNotTakenReason(const QString& lockPath, const QString& purpose,
                           platform::FileLock::Failure failure, const QString& why) {
    const QString lock = QDir::toNativeSeparators(lockPath);
    switch (failure) {
    case platform::FileLock::Failure::HeldElsewhere:
        return QStringLiteral(
                   "un'altra postazione sta lavorando sul database (lo crea, o vi applica il giornale "
                   "di una scrittura interrotta) e tiene il file di blocco %1, %2; riavviare il "
                   "programma quando avrà finito")
            .arg(lock, purpose);
    case platform::FileLock::Failure::Refused:
        return unlockableFileReason(lockPath) +
               QStringLiteral("; va reso scrivibile per l'utente di questa postazione, o va controllato il "
                              "servizio dei blocchi della cartella condivisa, da chi cura il sistema; poi "
                              "avviare di nuovo il programma");
    case platform::FileLock::Failure::None:
    case platform::FileLock::Failure::NotOpened:
        break;
    }
    if (QFileInfo::exists(lockPath))
        return QStringLiteral(
                   "il file di blocco %1, %2, c'è, ma l'utente di questa postazione non lo può aprire "
                   "(%3): va reso scrivibile per questo utente (succede quando l'ha creato un altro "
                   "utente), o tolto mentre nessuna postazione sta avviando il programma, da chi cura "
                   "il sistema; poi avviare di nuovo il programma")
            .arg(lock, purpose, why);
    return QStringLiteral(
               "non si è potuto creare il file di blocco %1, %2 (%3): chi cura il sistema deve "
               "permettere all'utente di questa postazione di creare file nella cartella del database; "
               "poi avviare di nuovo il programma")
        .arg(lock, purpose, why);
}

} // namespace

Creation createMainDatabase(const QString& databasePath, const std::vector<platform::Migration>& migrations,
                            const QVariantMap& receiptRow, const std::function<void(CreationStep)>& after) {
    const auto done = [&](CreationStep step) {
        if (after)
            after(step);
    };
    const auto cannotMake = [&](const QString& why) {
        return platform::DatabaseError(platform::dberr::OpenFailed,
                                       QStringLiteral("Impossibile creare il database %1: %2")
                                           .arg(QDir::toNativeSeparators(databasePath), why));
    };
    // This start's own file, its lock taken before the file is made and held until it is in place
    // or gone.
    platform::FileLock mine;
    QString made;
    QString why;
    for (int tries = 0;; ++tries) {
        made = newDatabasePath(databasePath, QUuid::createUuid().toString(QUuid::Id128).left(12));
        auto failure = platform::FileLock::Failure::None;
        if (mine.take(makingLockPath(made), true, 0, &why, &failure, QFileInfo(made).absolutePath()))
            break;
        if (tries == 3 || !QFileInfo::exists(makingLockPath(made)))
            throw cannotMake(lockNotTakenReason(
                makingLockPath(made), QStringLiteral("che la postazione tiene mentre crea il nuovo database"),
                failure, why));
    }
    const auto forget = [&] {
        removeWithCompanions(made);
        mine.removeAndRelease();
    };
    removeMakingLeftovers(databasePath, made, filesBeside(databasePath));
    done(CreationStep::LeftoverRemoved);

    const QString name = QStringLiteral("creazione-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        {
            // Through the usual opener, so the new file is written as every other connection writes.
            const QSqlDatabase db = platform::openDatabase(name, made, {});
            // A file of this start's own: a link put at its name meanwhile is never written through.
            if (!platform::opensFileItself(db, made))
                throw cannotMake(linkInPlaceReason(made));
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
    } catch (const platform::DatabaseError& e) {
        platform::closeDatabase(name);
        forget();
        // What the engine refused, in the operator's words.
        if (e.engineCode() > 0)
            throw platform::DatabaseError(e.number(),
                                          QStringLiteral("Impossibile creare il database %1: %2")
                                              .arg(QDir::toNativeSeparators(databasePath),
                                                   platform::failureWords(e, platform::FailureMoment::Start)),
                                          e.damage(), e.busy(), e.extendedCode());
        throw;
    } catch (...) {
        platform::closeDatabase(name);
        forget();
        throw;
    }

    // Into place one making at a time. A journal left beside a missing database belongs to no
    // database any more (the engine would play it back into the new file at its first opening and
    // cut it short); once a making has put its file in place, a journal there is a desk's writing.
    platform::FileLock place;
    auto failure = platform::FileLock::Failure::None;
    if (!takePlaceLock(place, databasePath, startBusyTimeoutMs(), &why, &failure)) {
        forget();
        throw cannotMake(lockNotTakenReason(
            placeLockPath(databasePath),
            QStringLiteral(
                "che riserva a una postazione alla volta di mettere al suo posto un nuovo database"),
            failure, why));
    }
    if (const QFileInfo there(databasePath); !there.exists() && !there.isSymLink())
        removeWithCompanions(databasePath); // the companions alone: no file is there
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
    // The engine takes a file of a single byte for an empty one, and the opening would make a new
    // register of it: it is no database, as a file of two bytes is.
    if (file.size() == 1)
        return platform::failureWords(SQLITE_NOTADB, platform::FailureMoment::Start);

    // Whatever the engine answered is said in the operator's words, with what to do: another desk's
    // long write holding the file past the wait, a damaged file, a file this desk may not read, a disk
    // that cannot be read, a journal beside it this read-only look may not play back.
    const auto reason = [&databasePath](const QSqlError& error) {
        return platform::failureWords(error, platform::FailureMoment::Start, databasePath);
    };
    const QString name = QStringLiteral("verifica-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    platform::ReadOnlyConnection connection(name, databasePath, busyTimeoutMs);
    if (!connection.open())
        return reason(connection.db().lastError());
    // The schema and the first page of every table: enough to find a file that is not a database,
    // cut short or overwritten at its start. Reading every page is the background check's work
    // (platform::IntegrityCheck), which a large register would otherwise make the start wait for.
    QSqlQuery tables(connection.db());
    tables.setForwardOnly(true);
    if (!tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return reason(tables.lastError());
    QStringList firstRows;
    while (tables.next()) {
        firstRows << QStringLiteral("(SELECT 1 FROM %1 LIMIT 1)")
                         .arg(platform::quotedName(tables.value(0).toString()));
    }
    if (tables.lastError().isValid())
        return reason(tables.lastError());
    // One statement for all the tables: each one's first page is read all the same.
    if (!firstRows.isEmpty()) {
        QSqlQuery first(connection.db());
        first.setForwardOnly(true);
        if (!first.exec(QStringLiteral("SELECT ") + firstRows.join(QLatin1Char(','))))
            return reason(first.lastError());
        first.next();
        if (first.lastError().isValid())
            return reason(first.lastError());
    }
    return std::nullopt;
}

QString busyAtStartReason() {
    return platform::failureWords(SQLITE_BUSY, platform::FailureMoment::Start);
}

QString damagedAtStartReason() {
    return platform::failureWords(SQLITE_CORRUPT, platform::FailureMoment::Start);
}

QString openingFailureReason(const platform::DatabaseError& error) {
    const QString reason = platform::failureWords(error, platform::FailureMoment::Start);
    // What the engine refused while it brought the file up to this version.
    if (error.number() == platform::dberr::MigrationFailed && (error.busy() || error.engineCode() > 0))
        return QStringLiteral("va aggiornato alla nuova versione del programma, ma ") + reason;
    return reason;
}

QString unmadeDatabaseMessage(const platform::DatabaseError& error) {
    return error.description() + QStringLiteral(".\nIl programma prosegue senza questo database.");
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

QString lockNameTakenMessage(const QString& lockPath) {
    const QFileInfo there(lockPath);
    const QString what = there.isSymLink()
                             ? QStringLiteral("un collegamento simbolico, che il programma non segue")
                         : there.isDir() ? QStringLiteral("una cartella")
                                         : QStringLiteral("qualcosa che non è un file");
    return QStringLiteral(
               "Il programma non può essere avviato: al posto del file %1, con cui evita di essere avviato "
               "due volte dalla stessa cartella, c'è %2.\n"
               "Va tolto (se è di un altro utente, da chi cura il sistema); poi avviare di nuovo il "
               "programma.")
        .arg(QDir::toNativeSeparators(lockPath), what);
}

QString singleStartLockMessage(const QString& lockPath, platform::SingleStartLock::Result result,
                               const QString& why) {
    const QString lock = QDir::toNativeSeparators(lockPath);
    const QString folder = QDir::toNativeSeparators(QFileInfo(lockPath).absolutePath());
    if (result == platform::SingleStartLock::Result::Refused)
        return QStringLiteral(
                   "Il programma non può essere avviato: il sistema non concede il blocco del file "
                   "%1, con cui evita di essere avviato due volte dalla stessa cartella; succede "
                   "quando la cartella del programma è condivisa in rete e il servizio dei blocchi "
                   "del suo server non risponde.\n"
                   "Va controllato, da chi cura il sistema, il servizio dei blocchi della cartella "
                   "condivisa %2 (o il programma va installato in una cartella di questo computer); "
                   "poi avviare di nuovo il programma.")
            .arg(lock, folder);
    // The file is there, and the folder could be written: the file itself refused this desk's user.
    if (QFileInfo::exists(lockPath))
        return QStringLiteral(
                   "Il programma non può essere avviato: il file %1, con cui evita di essere avviato "
                   "due volte dalla stessa cartella, c'è, ma l'utente di questa postazione non lo "
                   "può aprire in scrittura (%2).\n"
                   "Va reso scrivibile per questo utente (succede quando l'ha creato un altro "
                   "utente), o tolto mentre il programma non è aperto da questa cartella, da chi "
                   "cura il sistema; poi avviare di nuovo il programma.")
            .arg(lock, why);
    return QStringLiteral(
               "Impossibile scrivere nella cartella del programma %1 (%2: %3): il programma non può "
               "essere avviato.\n"
               "Chi cura il sistema deve permettere all'utente di questa postazione di creare file "
               "in quella cartella; poi avviare di nuovo il programma.")
        .arg(folder, lock, why);
}

} // namespace app
