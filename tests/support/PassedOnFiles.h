#pragma once
// The engine's files through a file system of the tests' own that passes every call on to the
// machine's, but those a test changes: the share dropping a read (ShareReads.h), the disk never
// synced (RegisterJournals.h).
#include <sqlite3.h>

namespace passedon {

struct File {
    sqlite3_file base;
    sqlite3_file* under; // the machine's own file, in the memory right after this one
    bool main;           // the database itself, not a journal
};

// The machine's file system, found before any of the tests' own is registered in its place.
sqlite3_vfs* local();

// The machine's file under one of ours.
sqlite3_file* under(sqlite3_file* f);

// Methods passing every call on, for a test to change those it needs.
sqlite3_io_methods passingOn();

// A file system named `name` whose files open on the machine's and answer through `methods`
// (which outlives it).
sqlite3_vfs over(const char* name, const sqlite3_io_methods* methods);

} // namespace passedon
