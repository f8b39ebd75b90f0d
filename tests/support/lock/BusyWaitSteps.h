#pragma once
// A write's wait for the locks other connections hold, in the engine's steps as the program's busy
// wait takes them (1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50 ms, then 100 ms at a time), up to `limitMs`
// in all; `waitedMs` as the clock saw it. For the programs of the tests and benchmarks that write a
// register beside the program, through SQLite's C API: sqlite3_busy_handler(db, waitStep, &wait).
#include <algorithm>
#include <chrono>
#include <sqlite3.h>

struct Wait {
    long long limitMs = 0;
    long long waitedMs = 0;
};

inline int waitStep(void* state, int count) {
    constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);
    auto* wait = static_cast<Wait*>(state);
    const long long step =
        std::min<long long>(kSteps[std::min(count, kStepCount - 1)], wait->limitMs - wait->waitedMs);
    if (step <= 0)
        return 0;
    const auto begun = std::chrono::steady_clock::now();
    sqlite3_sleep(int(step));
    wait->waitedMs +=
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun)
            .count();
    return 1;
}
