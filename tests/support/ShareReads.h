#pragma once
// A register on a share another desk writes to as well, as the engine reaches it: one read of a page
// can be dropped, as a share drops a read (the engine's file system answers SQLITE_IOERR_READ), and
// another desk's work can be let in at the moment the connections reading through the share take the
// file again. Only connections opened while the share is the engine's default file system go
// through it.
#include "platform/Database.h"

#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

namespace share {

// The register's offset whose next read fails (-1: none); read by whichever thread reads the file.
extern std::atomic<long long> dropReadAt;
// Run once, just before the register is next taken to read.
extern std::function<void()> beforeTaking;

// While one lives, every connection opened goes through the share (the engine's default file system).
class Default {
public:
    Default();
    ~Default();
    Default(const Default&) = delete;
    Default& operator=(const Default&) = delete;
};

// Opens the register through the share, as the program opens it.
QSqlDatabase openThrough(const QString& connectionName, const QString& filePath,
                         const std::vector<platform::Migration>& migrations);

} // namespace share
