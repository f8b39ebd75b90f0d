// Another program holding a database's lock: opens the file, begins a transaction of the kind named
// (IMMEDIATE: the write lock, readers still read; EXCLUSIVE: no other connection reads either),
// writes "held" and waits for a line on its input. Then it writes "still-held" when its transaction
// was open all along, rolls it back and ends.
//
//   holdlock FILE IMMEDIATE|EXCLUSIVE
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "IMMEDIATE") != 0 && std::strcmp(argv[2], "EXCLUSIVE") != 0)) {
        std::fprintf(stderr, "usage: holdlock FILE IMMEDIATE|EXCLUSIVE\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "open: %s\n", sqlite3_errmsg(db));
        return 1;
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
