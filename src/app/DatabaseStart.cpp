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
        made = newDatabasePath(databasePath, QUuid::createUuid().toString(QUuid::Id128).left(12));
        auto failure = platform::FileLock::Failure::None;
        if (mine.take(makingLockPath(made), true, 0, &why, &failure, QFileInfo(made).absolutePath()))
            break;
        if (failure == platform::FileLock::Failure::Refused)
            why = unlockableFileReason(makingLockPath(made));
        if (tries == 3 || !QFileInfo::exists(makingLockPath(made)))
            throw cannotMake(why);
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
            throw platform::DatabaseError(
                e.number(),
                QStringLiteral("Impossibile creare il database '%1': %2")
                    .arg(databasePath, platform::failureWords(e, platform::FailureMoment::Start)),
                e.damage(), e.busy(), e.engineCode());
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
        if (failure == platform::FileLock::Failure::Refused)
            why = unlockableFileReason(placeLockPath(databasePath));
        forget();
        throw cannotMake(why);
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

    // Whatever the engine answered is said in the operator's words, with what to do: another desk's
    // long write holding the file past the wait, a damaged file, a file this desk may not read, a disk
    // that cannot be read.
    const auto reason = [](const QSqlError& error) {
        return platform::failureWords(error, platform::FailureMoment::Start);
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

QString unwritableFolderMessage(const QString& folder, const QString& why) {
    return QStringLiteral("Impossibile scrivere nella cartella del programma %1%2: il programma non può "
                          "essere avviato.")
        .arg(QDir::toNativeSeparators(folder), why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why));
}

} // namespace app
