/*
 * Wraps the machine's default SQLite file system in one of the tests' own. over() copies the
 * default, reserves room in each file for a File record with the machine's file right after it,
 * and routes opening through open. open opens the machine's file in that trailing space and
 * answers with the methods kept in pAppData. passingOn() hands every call straight to the
 * machine's file, so a test replaces only the calls it changes.
 */
#include "PassedOnFiles.h"

namespace passedon {

namespace {

int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    // The machine's file lives in the bytes after the File record. over() sizes each file as
    // sizeof(File) plus the machine's szOsFile, so file + 1 stays inside the engine's allocation.
    file->under = reinterpret_cast<sqlite3_file*>(file + 1);
    file->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int result = local()->xOpen(local(), name, file->under, flags, outFlags);
    // On failure pMethods is left null, so the engine does not call xClose on a machine file that
    // never opened.
    file->base.pMethods =
        result == SQLITE_OK ? static_cast<const sqlite3_io_methods*>(vfs->pAppData) : nullptr;
    return result;
}

} // namespace

sqlite3_vfs* local() {
    // The function-local static is set once, on the first call. Later registrations of a new
    // default therefore never change it, and passed-on calls cannot come back to our own file
    // system.
    static sqlite3_vfs* const found = sqlite3_vfs_find(nullptr);
    return found;
}

sqlite3_file* under(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->under;
}

sqlite3_io_methods passingOn() {
    // Version 1: the engine uses only the methods filled here, and the six trailing entries for
    // shared memory and mapping stay null.
    return {
        1,
        [](sqlite3_file* f) { return under(f)->pMethods->xClose(under(f)); },
        [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
            return under(f)->pMethods->xRead(under(f), buffer, amount, offset);
        },
        [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
            return under(f)->pMethods->xWrite(under(f), data, amount, offset);
        },
        [](sqlite3_file* f, sqlite3_int64 size) { return under(f)->pMethods->xTruncate(under(f), size); },
        [](sqlite3_file* f, int flags) { return under(f)->pMethods->xSync(under(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) { return under(f)->pMethods->xFileSize(under(f), size); },
        [](sqlite3_file* f, int level) { return under(f)->pMethods->xLock(under(f), level); },
        [](sqlite3_file* f, int level) { return under(f)->pMethods->xUnlock(under(f), level); },
        [](sqlite3_file* f, int* out) { return under(f)->pMethods->xCheckReservedLock(under(f), out); },
        [](sqlite3_file* f, int op, void* arg) {
            return under(f)->pMethods->xFileControl(under(f), op, arg);
        },
        [](sqlite3_file* f) { return under(f)->pMethods->xSectorSize(under(f)); },
        [](sqlite3_file* f) { return under(f)->pMethods->xDeviceCharacteristics(under(f)); },
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
}

sqlite3_vfs over(const char* name, const sqlite3_io_methods* methods) {
    sqlite3_vfs made = *local();
    made.zName = name;
    // With 8-byte pointers File takes 24 bytes, so a machine szOsFile of 120 becomes 144.
    made.szOsFile = static_cast<int>(sizeof(File)) + local()->szOsFile;
    // pAppData is untyped, so the const is cast away; open only reads it back as const.
    made.pAppData = const_cast<sqlite3_io_methods*>(methods);
    made.xOpen = open;
    // The copy starts unlinked from the engine's list of file systems until it is registered.
    made.pNext = nullptr;
    return made;
}

} // namespace passedon
