/*
 * Builds a passed-on file system named share, whose read and lock calls run two test hooks before
 * handing the call to the file beneath. While a Default lives, share is SQLite's default file
 * system. Only files marked main are affected.
 */
#include "ShareReads.h"
#include "PassedOnFiles.h"

#include <utility>

#include <sqlite3.h>

namespace share {

std::atomic<long long> dropReadAt{-1};
std::function<void()> beforeTaking;

namespace {

int shareRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    long long dropped = offset;
    // compare_exchange both checks that this read's offset is the armed one and disarms it, so the
    // read fails once even with several threads reading.
    if (reinterpret_cast<passedon::File*>(f)->main && dropReadAt.compare_exchange_strong(dropped, -1))
        return SQLITE_IOERR_READ;
    return passedon::under(f)->pMethods->xRead(passedon::under(f), buffer, amount, offset);
}

int shareLock(sqlite3_file* f, int level) {
    if (reinterpret_cast<passedon::File*>(f)->main && level == SQLITE_LOCK_SHARED && beforeTaking)
        std::exchange(beforeTaking, nullptr)();
    return passedon::under(f)->pMethods->xLock(passedon::under(f), level);
}

sqlite3_vfs* shareVfs() {
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods made = passedon::passingOn();
        made.xRead = shareRead;
        made.xLock = shareLock;
        return made;
    }();
    static sqlite3_vfs vfs = passedon::over("share", &methods);
    return &vfs;
}

} // namespace

Default::Default() {
    passedon::local();
    sqlite3_vfs_register(shareVfs(), 1);
}

Default::~Default() {
    sqlite3_vfs_register(passedon::local(), 1);
}

QSqlDatabase openThrough(const QString& connectionName, const QString& filePath,
                         const std::vector<platform::Migration>& migrations) {
    const Default through;
    return platform::openDatabase(connectionName, filePath, migrations);
}

} // namespace share
