#include "SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QOperatingSystemVersion>
#include <QSysInfo>

namespace platform {

namespace {
QString folder;
}

QString programFolder() {
    if (folder.isEmpty())
        return QCoreApplication::applicationDirPath();
    return folder;
}

void setProgramFolder(const QString& f) {
    folder = QDir(f).absolutePath();
}

QString programPath(const QString& fileName) {
    return QDir(programFolder()).filePath(fileName);
}

SingleStartLock::SingleStartLock() = default;
SingleStartLock::~SingleStartLock() {
    release();
}

bool SingleStartLock::acquire(const QString& lockFilePath) {
    release();
    auto lock = std::make_unique<QLockFile>(lockFilePath);
    lock->setStaleLockTime(0); // held for the whole run; a dead holder's lock is taken over
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
}

void SingleStartLock::release() {
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

VersionRecord systemVersion() {
    VersionRecord v;
    const auto os = QOperatingSystemVersion::current();
    v.platformId = 2;
    v.major = os.majorVersion() < 0 ? 0 : os.majorVersion();
    v.minor = os.minorVersion() < 0 ? 0 : os.minorVersion();
    v.build = os.microVersion() < 0 ? 0 : os.microVersion();
    v.description = QSysInfo::prettyProductName();
    return v;
}

} // namespace platform
