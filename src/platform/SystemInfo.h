#pragma once
// What the program asks of the operating system: its folder, a single-start lock, the version.
#include <QString>
#include <memory>

class QLockFile;

namespace platform {

// The program's folder: where the settings file, the reports database, the templates, the sounds
// and the receipt header file live. The executable's folder unless --folder named another.
QString programFolder();
void setProgramFolder(const QString& folder);
// A path inside the program's folder, joined with the platform's separator.
QString programPath(const QString& fileName);

// The lock that keeps a second copy of the program from starting on the same program folder.
class SingleStartLock {
public:
    SingleStartLock();
    ~SingleStartLock();
    // False when another running copy holds the lock.
    bool acquire(const QString& lockFilePath);
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

// The operating system's version record.
struct VersionRecord {
    int platformId = 2; // 2: the NT family
    int major = 0;
    int minor = 0;
    int build = 0;
    QString description;
};
VersionRecord systemVersion();

} // namespace platform
