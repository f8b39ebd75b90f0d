#include "DatabaseStart.h"

#include "platform/Database.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// ---- The making of the main database ------------------------------------------------------------

// An advisory lock on a lock file, held by the open file: the system drops it when the process ends,
// however it ends. Whoever holds the lock may remove the file, so once the lock is taken the name
// must still lead to the file locked; otherwise the name is opened and locked again.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock, trying again for up to `waitMs` while another holds it. `createNew`: the file
    // must not be there yet. False when another holds it or the file cannot be opened, `why` saying so.
    // Opened for reading only: a lock file made by another desk's user may be locked all the same.
    bool take(const QString& path, bool createNew, int waitMs, QString* why = nullptr) {
        release();
        const QByteArray name = QFile::encodeName(path);
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const int fd =
                ::open(name.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | (createNew ? O_EXCL : 0), 0644);
            if (fd < 0) {
                if (why)
                    *why = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held {};
                struct stat named {};
                if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                    m_fd = fd;
                    m_path = name;
                    return true;
                }
                ::close(fd); // removed by its last holder meanwhile
                continue;
            }
            const int busy = errno;
            ::close(fd);
            if (busy != EWOULDBLOCK || waited.elapsed() >= waitMs) {
                if (why)
                    *why = QString::fromLocal8Bit(std::strerror(busy));
                return false;
            }
            QThread::msleep(10);
        }
    }

    // Removes the lock file, still held, and lets the lock go.
    void removeAndRelease() {
        if (m_fd >= 0)
            ::unlink(m_path.constData());
        release();
    }

    void release() {
        if (m_fd < 0)
            return;
        ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QByteArray m_path;
};

const QLatin1String kLockSuffix(".lck");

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
        FileLock lock;
        if (!lock.take(path + kLockSuffix, false, 0))
            continue; // a start is making it
        removeWithCompanions(path);
        lock.removeAndRelease();
    }
}

} // namespace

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
    FileLock mine;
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
    FileLock place;
    if (!place.take(databasePath + kLockSuffix, false, kStartBusyTimeoutMs, &why)) {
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

QString damagedDatabaseMessage(const QString& databasePath, const QString& reason) {
    return QStringLiteral("Il database %1 risulta danneggiato: %2.\n"
                          "Il file non è stato modificato: chiudere il programma e ripristinarne una copia.")
        .arg(QDir::toNativeSeparators(databasePath), reason);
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
