#include "DatabaseStart.h"

#include "platform/Database.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// A program stopped in the middle of a write (killed, or the power cut) leaves the write's journal
// beside the file, and perhaps part of the write in the file. The engine puts the file back as it was
// before that write at the first opening that may write; a read-only check cannot, and would find the
// file unreadable. So a journal left behind is played back first, on a connection of its own; if that
// fails, the check that follows says why.
void rollBackInterruptedWrite(const QString& databasePath, int busyTimeoutMs) {
    if (QFileInfo(databasePath + QStringLiteral("-journal")).size() <= 0)
        return;
    const QString name = QStringLiteral("ripristino-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (db.open()) {
            QSqlQuery schema(db);
            schema.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            schema.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QString newDatabasePath(const QString& databasePath) {
    return databasePath + QStringLiteral(".new");
}

Creation createMainDatabase(const QString& databasePath, const std::vector<platform::Migration>& migrations,
                            const QVariantMap& receiptRow, const std::function<void(CreationStep)>& after) {
    const auto done = [&](CreationStep step) {
        if (after)
            after(step);
    };
    const QString made = newDatabasePath(databasePath);
    removeWithCompanions(made);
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
        removeWithCompanions(made);
        throw;
    }

    // A journal left beside a missing database belongs to no database any more: the engine would play
    // it back into the new file at its first opening and cut it short.
    if (const QFileInfo there(databasePath); !there.exists() && !there.isSymLink())
        for (const char* suffix : kCompanionSuffixes)
            QFile::remove(databasePath + QLatin1String(suffix));
    QString why;
    if (!platform::moveFileWithoutReplacing(made, databasePath, &why)) {
        removeWithCompanions(made);
        if (const QFileInfo there(databasePath); there.exists() || there.isSymLink())
            return Creation::FoundThere;
        throw platform::DatabaseError(
            platform::dberr::OpenFailed,
            QStringLiteral("Impossibile creare il database '%1': %2").arg(databasePath, why));
    }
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

    const QString name = QStringLiteral("verifica-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    rollBackInterruptedWrite(databasePath, busyTimeoutMs);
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

QString unusableDatabaseMessage(const QString& databasePath, const QString& reason) {
    return QStringLiteral("Impossibile aprire il database %1: %2.\n"
                          "Il programma prosegue senza questo database; il file non è stato modificato.")
        .arg(QDir::toNativeSeparators(databasePath), reason);
}

QString unwritableFolderMessage(const QString& folder) {
    return QStringLiteral("Impossibile scrivere nella cartella del programma %1: il programma non può "
                          "essere avviato.")
        .arg(QDir::toNativeSeparators(folder));
}

} // namespace app
