#include "ShareReads.h"

#include <utility>

#include <sqlite3.h>

namespace share {

std::atomic<long long> dropReadAt{-1};
std::function<void()> beforeTaking;

namespace {

// The file system under the share, found before the share is ever registered.
sqlite3_vfs* local() {
    static sqlite3_vfs* const found = sqlite3_vfs_find(nullptr);
    return found;
}

struct File {
    sqlite3_file base;
    sqlite3_file* under; // the local file, in the memory right after this one
    bool main;           // the register itself, not a journal
};

sqlite3_file* under(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->under;
}

int shareRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    long long dropped = offset;
    if (reinterpret_cast<File*>(f)->main && dropReadAt.compare_exchange_strong(dropped, -1))
        return SQLITE_IOERR_READ;
    return under(f)->pMethods->xRead(under(f), buffer, amount, offset);
}

int shareLock(sqlite3_file* f, int level) {
    if (reinterpret_cast<File*>(f)->main && level == SQLITE_LOCK_SHARED && beforeTaking)
        std::exchange(beforeTaking, nullptr)();
    return under(f)->pMethods->xLock(under(f), level);
}

const sqlite3_io_methods methods = {
    1,
    [](sqlite3_file* f) { return under(f)->pMethods->xClose(under(f)); },
    shareRead,
    [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        return under(f)->pMethods->xWrite(under(f), data, amount, offset);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return under(f)->pMethods->xTruncate(under(f), size); },
    [](sqlite3_file* f, int flags) { return under(f)->pMethods->xSync(under(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return under(f)->pMethods->xFileSize(under(f), size); },
    shareLock,
    [](sqlite3_file* f, int level) { return under(f)->pMethods->xUnlock(under(f), level); },
    [](sqlite3_file* f, int* out) { return under(f)->pMethods->xCheckReservedLock(under(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return under(f)->pMethods->xFileControl(under(f), op, arg); },
    [](sqlite3_file* f) { return under(f)->pMethods->xSectorSize(under(f)); },
    [](sqlite3_file* f) { return under(f)->pMethods->xDeviceCharacteristics(under(f)); },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

int shareOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->under = reinterpret_cast<sqlite3_file*>(file + 1);
    file->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int result = local()->xOpen(local(), name, file->under, flags, outFlags);
    file->base.pMethods = result == SQLITE_OK ? &methods : nullptr;
    return result;
}

sqlite3_vfs* shareVfs() {
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs made = *local();
        made.zName = "share";
        made.szOsFile = static_cast<int>(sizeof(File)) + local()->szOsFile;
        made.xOpen = shareOpen;
        made.pNext = nullptr;
        return made;
    }();
    return &vfs;
}

} // namespace

Default::Default() {
    local();
    sqlite3_vfs_register(shareVfs(), 1);
}

Default::~Default() {
    sqlite3_vfs_register(local(), 1);
}

QSqlDatabase openThrough(const QString& connectionName, const QString& filePath,
                         const std::vector<platform::Migration>& migrations) {
    const Default through;
    return platform::openDatabase(connectionName, filePath, migrations);
}

} // namespace share
