#include "DatabaseStart.h"

#include "platform/Database.h"
#include "platform/SystemInfo.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <cerrno>
#include <cstring>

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

quint32 bigEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

constexpr char kJournalMagic[] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7'};
constexpr qint64 kJournalHeaderBytes = 28;
constexpr char kDatabaseMagic[] = "SQLite format 3"; // and its terminating zero

bool powerOfTwoBetween(quint32 value, quint32 least, quint32 most) {
    return value >= least && value <= most && (value & (value - 1)) == 0;
}

bool startsWithJournalMagic(const QByteArray& header) {
    return header.size() >= kJournalHeaderBytes &&
           header.startsWith(QByteArrayView(kJournalMagic, sizeof kJournalMagic));
}

// What a journal is checked against: the database's header and its page 1.
struct DatabaseHeader {
    quint32 pageSize = 0;
    quint32 changeCounter = 0;
    quint32 pageCount = 0;       // the number of pages, as the last write left it,
    bool pageCountValid = false; // when that write wrote it (its mark is the change counter)
    QByteArray firstPage;
};

std::optional<DatabaseHeader> readDatabaseHeader(const QString& databasePath) {
    QFile file(databasePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayView(kDatabaseMagic, sizeof kDatabaseMagic)))
        return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(header.constData());
    const quint32 stored = (quint32(b[16]) << 8) | quint32(b[17]);
    DatabaseHeader result;
    result.pageSize = stored == 1 ? 65536 : stored; // 65536 does not fit the two bytes
    result.changeCounter = bigEndian32(header.constData() + 24);
    result.pageCount = bigEndian32(header.constData() + 28);
    result.pageCountValid =
        result.pageCount > 0 && bigEndian32(header.constData() + 92) == result.changeCounter;
    if (!powerOfTwoBetween(result.pageSize, 512, 65536))
        return std::nullopt;
    result.firstPage = header + file.read(result.pageSize - 100);
    return result;
}

// The engine's checksum of a page in the journal: the segment's nonce plus every 200th byte,
// counted back from the page's end.
quint32 pageChecksum(quint32 nonce, QByteArrayView page) {
    quint32 sum = nonce;
    for (qsizetype i = page.size() - 200; i > 0; i -= 200)
        sum += static_cast<unsigned char>(page[i]);
    return sum;
}

// Page 1 as the journal holds it, when it holds it among the pages the engine plays back: segment
// after segment, each a header at a sector's start and its pages (its number, its content before
// the write, a checksum), up to the first page whose checksum fails.
std::optional<QByteArray> firstPage(QFile& journal, QByteArray header, quint32 sectorSize, quint32 pageSize) {
    const qint64 size = journal.size();
    const qint64 recordBytes = qint64(pageSize) + 8;
    qint64 segment = 0;
    for (;;) {
        const quint32 declared = bigEndian32(header.constData() + 8);
        const quint32 nonce = bigEndian32(header.constData() + 12);
        qint64 offset = segment + sectorSize;
        // All ones: a journal written without syncing, whose pages run to its end.
        const qint64 records = declared == 0xFFFFFFFFu ? (size - offset) / recordBytes : qint64(declared);
        for (qint64 n = 0; n < records; ++n, offset += recordBytes) {
            if (!journal.seek(offset))
                return std::nullopt;
            const QByteArray record = journal.read(recordBytes);
            if (record.size() < recordBytes)
                return std::nullopt; // the engine stops there
            const quint32 pageNumber = bigEndian32(record.constData());
            const QByteArrayView page(record.constData() + 4, pageSize);
            if (pageNumber == 0 ||
                pageChecksum(nonce, page) != bigEndian32(record.constData() + 4 + pageSize))
                return std::nullopt; // nor is anything played back from here on
            if (pageNumber == 1)
                return page.toByteArray();
        }
        // The next segment's header begins at the next sector.
        segment = (offset + sectorSize - 1) / sectorSize * sectorSize;
        if (segment + sectorSize > size || !journal.seek(segment))
            return std::nullopt;
        header = journal.read(kJournalHeaderBytes);
        if (!startsWithJournalMagic(header))
            return std::nullopt;
    }
}

// Whether the journal can be the database's; nothing when it can.
std::optional<ForeignJournal> foreignJournal(const QString& databasePath, const QString& journalPath,
                                             DatabaseRole role) {
    QFile journal(journalPath);
    if (!journal.open(QIODevice::ReadOnly))
        return ForeignJournal::Unreadable;
    const QByteArray header = journal.read(kJournalHeaderBytes);
    if (!startsWithJournalMagic(header))
        return ForeignJournal::NotAJournal;
    const quint32 sectorSize = bigEndian32(header.constData() + 20);
    const quint32 pageSize = bigEndian32(header.constData() + 24);
    if (!powerOfTwoBetween(sectorSize, 32, 65536) || !powerOfTwoBetween(pageSize, 512, 65536))
        return ForeignJournal::NotAJournal;
    // The number of pages the file had before the write: none for a database being made.
    const bool creation = bigEndian32(header.constData() + 16) == 0;
    if (creation && role == DatabaseRole::Main)
        return ForeignJournal::Creation;
    const std::optional<DatabaseHeader> database = readDatabaseHeader(databasePath);
    if (!database) {
        // A making cut short before the file's first page was written: the playback empties it.
        if (creation)
            return std::nullopt;
        return ForeignJournal::NotADatabase;
    }
    if (pageSize != database->pageSize)
        return ForeignJournal::PageSize;
    if (creation)
        return std::nullopt; // it holds no page

    // Page 1 in the journal is the file's as the write began. The write moves the change counter on
    // it on by one when it writes page 1 into the file; until then the file's page 1 is that one to
    // the byte. Where the journal holds no page 1, the file's is as the write found it, and so is the
    // number of pages its header gives, the number the journal took before the write.
    const std::optional<QByteArray> before = firstPage(journal, header, sectorSize, pageSize);
    if (!before) {
        if (database->pageCountValid && database->pageCount != bigEndian32(header.constData() + 16))
            return ForeignJournal::OtherVersion;
        return std::nullopt;
    }
    const quint32 counter = bigEndian32(before->constData() + 24);
    if (counter + 1 == database->changeCounter)
        return std::nullopt;
    if (counter != database->changeCounter || *before != database->firstPage)
        return ForeignJournal::OtherVersion;
    return std::nullopt;
}

// A file copied whole to `to`, replacing what was there only once the copy is complete and on the
// disk; the digest of what was copied in `digest`. Every byte is counted: a write cut short fails
// the copy.
bool copyWhole(const QString& from, const QString& to, QByteArray* digest, QString* why) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *why = source.errorString();
        return false;
    }
    QSaveFile target(to);
    target.setDirectWriteFallback(false);
    if (!target.open(QIODevice::WriteOnly)) {
        *why = target.errorString();
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (;;) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty()) {
            if (source.error() == QFileDevice::NoError)
                break;
            *why = source.errorString();
            target.cancelWriting();
            return false;
        }
        hash.addData(chunk);
        if (target.write(chunk) != chunk.size()) {
            *why = target.error() != QFileDevice::NoError ? target.errorString()
                                                          : QString::fromLocal8Bit(std::strerror(ENOSPC));
            target.cancelWriting();
            return false;
        }
    }
    if (!target.commit()) {
        *why = target.errorString();
        return false;
    }
    if (digest)
        *digest = hash.result();
    return true;
}

QByteArray digestOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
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

// ---- The making of the main database ------------------------------------------------------------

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
        platform::FileLock lock;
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

JournalOutcome settleLeftJournal(const QString& databasePath, DatabaseRole role, int busyTimeoutMs) {
    JournalOutcome outcome;
    const QString journal = journalPathOf(databasePath);
    if (QFileInfo(journal).size() <= 0 || !hotJournal(databasePath, busyTimeoutMs))
        return outcome;
    if (const auto why = foreignJournal(databasePath, journal, role)) {
        // A journal gone meanwhile was played back by another desk's start.
        if (*why != ForeignJournal::Unreadable || QFileInfo::exists(journal))
            outcome.refusal = foreignJournalReason(journal, *why);
        return outcome;
    }
    // The file as found and its journal, kept before the engine changes either.
    const QString copy = journalCopyPath(databasePath);
    QByteArray before;
    QString why;
    if (!copyWhole(databasePath, copy, &before, &why)) {
        outcome.refusal = uncopiedJournalReason(journal, copy, why);
        return outcome;
    }
    if (!copyWhole(journal, journalPathOf(copy), nullptr, &why)) {
        removeWithCompanions(copy); // half a copy is none
        outcome.refusal = uncopiedJournalReason(journal, copy, why);
        return outcome;
    }
    const std::optional<QString> failure = playBack(databasePath, busyTimeoutMs);
    outcome.fileChanged = digestOf(databasePath) != before;
    if (QFileInfo(journal).size() > 0) {
        // Not played back: the engine's reason, and whether the file was changed all the same (the
        // copy is kept only then).
        if (outcome.fileChanged)
            outcome.copyPath = copy;
        else
            removeWithCompanions(copy);
        outcome.refusal =
            QStringLiteral("il giornale %1 lasciato da una scrittura interrotta non si è potuto "
                           "applicare: %2")
                .arg(QDir::toNativeSeparators(journal),
                     failure.value_or(QStringLiteral("il motore non l'ha applicato")));
        return outcome;
    }
    outcome.playedBack = true;
    outcome.copyPath = copy;
    if (role == DatabaseRole::Main && !holdsTables(databasePath, busyTimeoutMs))
        outcome.refusal = emptiedRegisterReason();
    return outcome;
}

QString journalCopyPath(const QString& databasePath) {
    return databasePath + QStringLiteral(".prima-del-ripristino");
}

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
    case ForeignJournal::Unreadable:
        detail = QStringLiteral("non si può leggere");
        break;
    }
    return QStringLiteral("accanto al file c'è il giornale di una scrittura interrotta, %1, che non può "
                          "essere di questo database (%2); non è stato applicato né modificato, e va tolto "
                          "perché il database si possa aprire")
        .arg(QDir::toNativeSeparators(journalPath), detail);
}

QString uncopiedJournalReason(const QString& journalPath, const QString& copyPath,
                              const QString& systemReason) {
    return QStringLiteral(
               "accanto al file c'è il giornale di una scrittura interrotta, %1, da applicare prima "
               "di aprire il database, ma non è stato possibile tenerne prima una copia in %2 (%3); "
               "il giornale non è stato applicato né modificato")
        .arg(QDir::toNativeSeparators(journalPath), QDir::toNativeSeparators(copyPath), systemReason);
}

QString emptiedRegisterReason() {
    return QStringLiteral("annullata la scrittura interrotta, il database non contiene più nessuna tabella");
}

QString rolledBackMessage(const QString& databasePath, const QString& copyPath) {
    return QStringLiteral(
               "Il database %1 era rimasto a metà di una scrittura interrotta (il programma o il "
               "computer si erano fermati durante una registrazione): la scrittura è stata annullata "
               "e il database è tornato com'era prima di essa.\n"
               "Una copia del database e del suo giornale, com'erano prima dell'annullamento, è stata "
               "tenuta in %2 e %3.")
        .arg(QDir::toNativeSeparators(databasePath), QDir::toNativeSeparators(copyPath),
             QDir::toNativeSeparators(journalPathOf(copyPath)));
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
