// Another program holding a database's lock: opens the file, begins a transaction of the kind named
// (IMMEDIATE: the write lock, readers still read; EXCLUSIVE: no other connection reads either),
// writes "held" and waits for a line on its input. Then it writes "still-held" when its transaction
// was open all along, rolls it back and ends.
//
// WRITE-NOW instead writes the file at once, as another desk's payment would, without waiting for
// any lock: it rewrites the header's user version as it is and commits. It writes "written" when the
// commit went through, "refused: " and the engine's words otherwise, and ends.
//
// EXEC runs the statements given as one unit at once, as another desk's write of rows would, and
// answers as WRITE-NOW does.
//
// WRITE-EVERY writes the file as WRITE-NOW does, at once and then every PAUSE milliseconds, as desks saving
// one after another do, each write waiting for the locks up to WAIT milliseconds as the program's writes
// wait, until a line comes on its input. It writes "written MS" after each write (how long the write
// waited for the locks other connections held: the time its busy wait took, never the disk's), or
// "refused MS: " and the engine's words, and at the end "longest MS" (the longest wait of them all).
//
//   holdlock FILE IMMEDIATE|EXCLUSIVE|WRITE-NOW
//   holdlock FILE EXEC STATEMENTS
//   holdlock FILE WRITE-EVERY PAUSE WAIT
#include "BusyWaitSteps.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// The statements as one unit, taking the file's locks with no wait: the write lock at the begin, the
// exclusive one at the commit, which no other connection's read may hold. `refused`: what came before
// was refused already, the engine's words the connection's last.
int writeNow(sqlite3* db, const std::string& statements, bool refused = false) {
    const std::string write = "BEGIN IMMEDIATE; " + statements + "; COMMIT";
    if (refused || sqlite3_exec(db, write.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::cout << "refused: " << sqlite3_errmsg(db) << std::endl;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return 1;
    }
    std::cout << "written" << std::endl;
    sqlite3_close(db);
    return 0;
}

// The header's user version rewritten as it is.
int rewriteUserVersion(sqlite3* db) {
    sqlite3_stmt* read = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_step(read) == SQLITE_ROW)
        version = sqlite3_column_int(read, 0);
    const int readCode = sqlite3_errcode(db);
    sqlite3_finalize(read);
    return writeNow(db, "PRAGMA user_version = " + std::to_string(version),
                    readCode != SQLITE_OK && readCode != SQLITE_ROW && readCode != SQLITE_DONE);
}

// The header's user version rewritten as it is at once and then every `pauseMs` until a line (or the
// end) comes on the input, each write waiting up to `waitMs` for the locks.
int writeEvery(sqlite3* db, int pauseMs, int waitMs) {
    Wait wait{waitMs, 0};
    sqlite3_busy_handler(db, waitStep, &wait);
    long long longest = 0;
    for (pollfd input{STDIN_FILENO, POLLIN, 0}; ::poll(&input, 1, 0) == 0; ::poll(&input, 1, pauseMs)) {
        wait.waitedMs = 0;
        bool written = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt* read = nullptr;
        int version = 0;
        if (written && sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK &&
            sqlite3_step(read) == SQLITE_ROW)
            version = sqlite3_column_int(read, 0);
        else
            written = false;
        sqlite3_finalize(read);
        const std::string write = "PRAGMA user_version = " + std::to_string(version) + "; COMMIT";
        written = written && sqlite3_exec(db, write.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        longest = std::max(longest, wait.waitedMs);
        if (written) {
            std::cout << "written " << wait.waitedMs << std::endl;
        } else {
            std::cout << "refused " << wait.waitedMs << ": " << sqlite3_errmsg(db) << std::endl;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    std::cout << "longest " << longest << std::endl;
    sqlite3_close(db);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[2], "WRITE-EVERY") == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "open: %s\n", sqlite3_errmsg(db));
            return 1;
        }
        return writeEvery(db, std::atoi(argv[3]), std::atoi(argv[4]));
    }
    const bool exec = argc == 4 && std::strcmp(argv[2], "EXEC") == 0;
    if (!exec &&
        (argc != 3 || (std::strcmp(argv[2], "IMMEDIATE") != 0 && std::strcmp(argv[2], "EXCLUSIVE") != 0 &&
                       std::strcmp(argv[2], "WRITE-NOW") != 0))) {
        std::fprintf(stderr,
                     "usage: holdlock FILE IMMEDIATE|EXCLUSIVE|WRITE-NOW, FILE EXEC STATEMENTS, or FILE "
                     "WRITE-EVERY PAUSE WAIT\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "open: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    if (exec || std::strcmp(argv[2], "WRITE-NOW") == 0) {
        sqlite3_busy_timeout(db, 0); // no wait for any lock
        return exec ? writeNow(db, argv[3]) : rewriteUserVersion(db);
    }
    sqlite3_busy_timeout(db, 60000);
    const std::string begin = std::string("BEGIN ") + argv[2];
    // An exclusive lock is taken at the begin; the write lock of an immediate one too.
    if (sqlite3_exec(db, begin.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "begin: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    std::cout << "held" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    if (sqlite3_get_autocommit(db) == 0)
        std::cout << "still-held" << std::endl;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
