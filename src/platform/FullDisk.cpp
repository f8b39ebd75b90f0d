/*
 * Turns the engine's full-disk failure into one that says which place ran out of room. It finds
 * the engine's temporary folder the way the engine does. It then compares the room left there and
 * beside the database with the database file's size, and rewrites the failure's description to
 * name that place. withFullDiskNamed tests the failure with diskFull first and hands any other
 * failure back untouched.
 */
#include "FullDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <algorithm>
#include <sqlite3.h>
#include <unistd.h>

namespace platform {

namespace {

// The room left in a folder's file system, in the operator's words.
QString roomLeft(const QStorageInfo& storage) {
    // A negative count of free bytes is clamped to zero. For example, 1572864 bytes gives 1.5 MB,
    // written "1,5" in the Italian form.
    const double megabytes = double(std::max<qint64>(storage.bytesAvailable(), 0)) / (1024.0 * 1024.0);
    return QStringLiteral("restano %1 MB liberi").arg(QLocale(QLocale::Italian).toString(megabytes, 'f', 1));
}

} // namespace

QString engineTemporaryFolder() {
    QStringList candidates;
    if (sqlite3_temp_directory)
        candidates << QFile::decodeName(sqlite3_temp_directory);
    // The environment comes after the folder set in the engine, and the fixed folders come after
    // both: the first usable candidate wins, so this order is the order of preference.
    for (const char* variable : {"SQLITE_TMPDIR", "TMPDIR"}) {
        if (const char* value = ::getenv(variable))
            candidates << QFile::decodeName(value);
    }
    candidates << QStringLiteral("/var/tmp") << QStringLiteral("/usr/tmp") << QStringLiteral("/tmp")
               << QStringLiteral(".");
    for (const QString& folder : candidates) {
        // A folder needs both write and search permission before the engine can make files in it.
        if (!folder.isEmpty() && QFileInfo(folder).isDir() &&
            ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
            return QDir(folder).absolutePath();
    }
    return QDir::currentPath();
}

bool diskFull(const DatabaseError& error) {
    return error.engineCode() == SQLITE_FULL;
}

DatabaseError withFullDiskNamed(const DatabaseError& error, const QString& databasePath) {
    if (!diskFull(error))
        return error;
    const QFileInfo database(databasePath);
    const QString databaseFolder = QDir::toNativeSeparators(database.absolutePath());
    const QString temporaryFolder = QDir::toNativeSeparators(engineTemporaryFolder());
    const QStorageInfo databaseDisk(database.absolutePath());
    const QStorageInfo temporaryDisk(engineTemporaryFolder());
    // The database's size is how much room a large write may need in each place, so a place with
    // less free room than that is the one named.
    const qint64 needed = database.size();
    const bool databaseShort = databaseDisk.bytesAvailable() < needed;
    const bool temporaryShort = temporaryDisk.bytesAvailable() < needed;
    QString reason;
    // When both folders sit on one file system their room is shared, so one sentence names both
    // with a single figure.
    if (databaseDisk == temporaryDisk)
        reason =
            QStringLiteral("lo spazio sul disco del database (cartella %1), che ospita anche la cartella "
                           "temporanea %2, è esaurito (%3)")
                .arg(databaseFolder, temporaryFolder, roomLeft(databaseDisk));
    else if (temporaryShort && !databaseShort)
        reason =
            QStringLiteral("lo spazio nella cartella temporanea %1, dove il programma ordina i dati delle "
                           "operazioni lunghe, è esaurito (%2)")
                .arg(temporaryFolder, roomLeft(temporaryDisk));
    else if (databaseShort && !temporaryShort)
        reason = QStringLiteral("lo spazio sul disco del database, nella cartella %1, è esaurito (%2)")
                     .arg(databaseFolder, roomLeft(databaseDisk));
    else
        reason =
            QStringLiteral("lo spazio è esaurito sul disco del database, nella cartella %1 (%2), o nella "
                           "cartella temporanea %3, dove il programma ordina i dati delle operazioni "
                           "lunghe (%4)")
                .arg(databaseFolder, roomLeft(databaseDisk), temporaryFolder, roomLeft(temporaryDisk));
    // The words for a full disk, what happened first, the place named in their stead.
    const QString words = failureWords(SQLITE_FULL);
    QString description = error.description();
    // The reason replaces the full-disk words up to their first ';'; the rest of those words, from
    // the ';' on, is kept after it.
    description.replace(words, reason + words.mid(words.indexOf(QLatin1Char(';'))));
    // Every field but the description is carried over, so a caller testing the code still sees a
    // full disk.
    return DatabaseError(error.number(), description, error.damage(), error.busy(), error.extendedCode());
}

} // namespace platform
