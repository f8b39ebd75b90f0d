#include "DatabasePlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {
// Read by the start's thread that settles a journal as well.
std::atomic<int> startWait = kStartBusyTimeoutMs;
} // namespace

int startBusyTimeoutMs() {
    return startWait;
}

void setStartBusyTimeoutMs(int milliseconds) {
    startWait = milliseconds;
}

namespace {

const QLatin1String kLockSuffix(".lck");
const QLatin1String kJournalSuffix("-journal");

// The files the engine keeps beside a database while it writes, named after the path it opened.
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// A making's files begin with this after the register's name.
QString makingPrefix(const QString& databasePath) {
    return databasePath + QStringLiteral(".new");
}

QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

bool isLowerHex(QStringView digits) {
    return std::all_of(digits.begin(), digits.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// Whether a name is there at all, a link to nothing included.
bool named(const QString& path) {
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
}

bool isLink(const QString& path) {
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

// The six names a settling writes or keeps: the scratch pair, the pair being made, the kept pair.
QStringList settlingNames(const QString& databasePath) {
    QStringList names;
    for (const QString& file :
         {trialPath(databasePath), pendingCopyPath(databasePath), journalCopyPath(databasePath)})
        names << nameOf(file) << nameOf(journalPathOf(file));
    return names;
}

bool isTemporaryOfAny(const QString& name, const QStringList& six) {
    return std::any_of(six.cbegin(), six.cend(),
                       [&](const QString& base) { return platform::isCopyTemporaryOf(name, base); });
}

// The making a file beside the register belongs to: "<D>.new-<12 hex>", then nothing, an engine's
// companion or the lock. Empty for any other name: an earlier version's making, "<D>.new", has a name
// a person may give a copy as well.
QString makingOf(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix))
        return {};
    QString made = name;
    for (const QLatin1String suffix :
         {kLockSuffix, QLatin1String("-journal"), QLatin1String("-wal"), QLatin1String("-shm")}) {
        if (made.endsWith(suffix)) {
            made.chop(suffix.size());
            break;
        }
    }
    const qsizetype marked = prefix.size() + 1 + 12;
    if (made.size() == marked && made.at(prefix.size()) == u'-' &&
        isLowerHex(QStringView(made).sliced(prefix.size() + 1)))
        return made;
    return {};
}

// Finishes a placement of the kept pair that was cut short (placeCopy), under the place lock: the file
// moved and its journal not yet (the journal goes after it), or the earlier journal set aside and the
// file not yet moved (the earlier journal goes back). `sources`: the files a placement moves from.
void finishPlacement(const QString& databasePath, const QStringList& sources, const QStringList& names) {
    const QString copy = journalCopyPath(databasePath);
    const QString copyJournal = journalPathOf(copy);
    if (named(copyJournal))
        return;
    for (const QString& source : sources) {
        if (!named(source) && QFileInfo(journalPathOf(source)).isFile() && !isLink(journalPathOf(source)) &&
            QFileInfo(copy).isFile()) {
            platform::replaceFile(journalPathOf(source), copyJournal, nullptr);
            return;
        }
    }
    const QDir folder = QFileInfo(databasePath).absoluteDir();
    const QString journalName = nameOf(copyJournal);
    for (const QString& name : names) {
        if (platform::isCopyTemporaryOf(name, journalName)) {
            platform::replaceFile(folder.filePath(name), copyJournal, nullptr);
            return;
        }
    }
}

} // namespace

QString journalPathOf(const QString& databasePath) {
    return databasePath + kJournalSuffix;
}

QString placeLockPath(const QString& databasePath) {
    return databasePath + kLockSuffix;
}

QString newDatabasePath(const QString& databasePath, const QString& mark) {
    return makingPrefix(databasePath) + QLatin1Char('-') + mark;
}

QString makingLockPath(const QString& madePath) {
    return madePath + kLockSuffix;
}

QString trialPath(const QString& databasePath) {
    return databasePath + QStringLiteral(".prova-del-ripristino");
}

QString journalCopyPath(const QString& databasePath) {
    return databasePath + QStringLiteral(".prima-del-ripristino");
}

QString pendingCopyPath(const QString& databasePath) {
    return journalCopyPath(databasePath) + QStringLiteral(".nuova");
}

QStringList filesBeside(const QString& databasePath) {
    return QFileInfo(databasePath).absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::System);
}

void removeWithCompanions(const QString& path) {
    QFile::remove(path);
    for (const char* suffix : kCompanionSuffixes)
        QFile::remove(path + QLatin1String(suffix));
}

bool takePlaceLock(platform::FileLock& lock, const QString& databasePath, int waitMs, QString* why,
                   platform::FileLock::Failure* failure) {
    return lock.take(placeLockPath(databasePath), false, waitMs, why, failure, databasePath);
}

QString unlockableFileReason(const QString& lockPath) {
    return QStringLiteral(
               "%1 c'è, ma il sistema non ne concede il blocco: su una cartella condivisa in rete "
               "succede quando il file è stato creato da un altro utente, o quando il servizio dei "
               "blocchi non risponde")
        .arg(lockPath.isEmpty()
                 ? QStringLiteral("il file")
                 : QStringLiteral("il file di blocco %1").arg(QDir::toNativeSeparators(lockPath)));
}

QString linkInPlaceReason(const QString& path) {
    return QStringLiteral("al posto del file %1 c'è un collegamento simbolico, che il programma non segue")
        .arg(QDir::toNativeSeparators(path));
}

bool placeCopy(const QString& from, const QString& databasePath, QString* why) {
    const QString copy = journalCopyPath(databasePath);
    const QString copyJournal = journalPathOf(copy);
    const QString journal = journalPathOf(from);
    // The file moved is the one made or found: a link put at its name meanwhile is not kept.
    if (isLink(from)) {
        if (why)
            *why = linkInPlaceReason(from);
        return false;
    }
    // The earlier journal set aside, so that the kept file is never beside another pair's journal.
    QString aside;
    if (named(copyJournal)) {
        aside = platform::copyTemporaryPath(copyJournal);
        if (!platform::moveFileWithoutReplacing(copyJournal, aside, why))
            return false;
    }
    if (!platform::replaceFile(from, copy, why)) {
        if (!aside.isEmpty())
            platform::moveFileWithoutReplacing(aside, copyJournal, nullptr);
        return false;
    }
    // From here the kept file is the new one; its journal follows it.
    QString notMoved;
    if (named(journal) && !platform::replaceFile(journal, copyJournal, &notMoved)) {
        if (why)
            *why = QStringLiteral("%1; la copia del database è in %2, quella del suo giornale in %3")
                       .arg(notMoved, QDir::toNativeSeparators(copy), QDir::toNativeSeparators(journal));
        return false;
    }
    if (!aside.isEmpty())
        QFile::remove(aside);
    return true;
}

void removeMakingLeftovers(const QString& databasePath, const QString& own, const QStringList& names) {
    const QDir folder = QFileInfo(databasePath).absoluteDir();
    const QString ownPath = own.isEmpty() ? QString() : QFileInfo(own).absoluteFilePath();
    const QString prefix = nameOf(makingPrefix(databasePath));
    QStringList made;
    for (const QString& name : names) {
        const QString making = makingOf(name, prefix);
        if (!making.isEmpty() && !made.contains(making))
            made << making;
    }
    for (const QString& name : made) {
        const QString path = folder.filePath(name);
        if (path == ownPath)
            continue;
        platform::FileLock lock;
        if (!lock.take(makingLockPath(path), false, 0, nullptr, nullptr, folder.path()))
            continue; // a start is making it
        removeWithCompanions(path);
        lock.removeAndRelease();
    }
}

void sweepBeside(const QString& databasePath, DatabaseRole role) {
    const QStringList names = filesBeside(databasePath);
    if (role == DatabaseRole::Main)
        removeMakingLeftovers(databasePath, QString(), names);

    const QDir folder = QFileInfo(databasePath).absoluteDir();
    const QString lockName = nameOf(placeLockPath(databasePath));
    const QStringList six = settlingNames(databasePath);
    const QStringList kept{nameOf(journalCopyPath(databasePath)),
                           nameOf(journalPathOf(journalCopyPath(databasePath)))};
    // The settlings' files that go: the scratch pair, the pair being made (once a placement cut short
    // is finished), the files the copies are written into. The ones earlier versions wrote their copies
    // through stay: a dot and six letters or digits after a kept name is as often a person's word.
    QStringList leftovers;
    bool lockThere = false;
    for (const QString& name : names) {
        if (name == lockName)
            lockThere = true;
        else if ((six.contains(name) && !kept.contains(name)) || isTemporaryOfAny(name, six))
            leftovers << name;
    }
    // A kept file without its journal: a placement may have been cut short.
    const bool placement = names.contains(kept.at(0)) && !names.contains(kept.at(1));
    if (leftovers.isEmpty() && !lockThere && !placement)
        return;
    // A link is never a lock anybody holds: the name goes, the link's target never does.
    const QString lockPath = placeLockPath(databasePath);
    if (lockThere && isLink(lockPath))
        QFile::remove(lockPath);
    // Only while no start holds the lock: a settling holds it while it writes these.
    platform::FileLock lock;
    if (!takePlaceLock(lock, databasePath, 0))
        return;
    if (placement) {
        QStringList sources{pendingCopyPath(databasePath)};
        if (role == DatabaseRole::Reports)
            sources << databasePath; // moved aside whole
        finishPlacement(databasePath, sources, names);
    }
    for (const QString& name : leftovers)
        QFile::remove(folder.filePath(name));
    lock.removeAndRelease();
}

} // namespace app
