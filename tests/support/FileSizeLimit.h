#pragma once
// While one lives, no file of the process grows past `bytes`: a write beyond fails as on a full disk
// (EFBIG, the signal that would end the process ignored). A file written through a temporary copy
// cannot be pointed at /dev/full, so this is how a test makes such a write fail half-way.
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set() const { return m_set; }

private:
    rlimit m_before{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};

// Runs `write` in a child process that no file may grow past `bytes` in (a write beyond stops short
// or fails with EFBIG, the signal ignored, as on a full disk), and gives back the number it returned
// (0 to 254), or -1 when it threw or the child did not end by itself. The test process itself is
// never limited.
template <class Write> int inChildLimitedTo(rlim_t bytes, Write write) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const FileSizeLimit limit(bytes);
        int result = 255;
        if (limit.set()) {
            try {
                result = write();
            } catch (...) {
            }
        }
        ::_exit(result >= 0 && result < 255 ? result : 255);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// Where a file of `whole` bytes can be stopped: before its first byte, part way, one byte short.
struct FileCut {
    const char* name;
    rlim_t limit;
};
inline std::vector<FileCut> cutsOf(rlim_t whole) {
    return {{"no byte fits", 0},
            {"a quarter fits", whole / 4},
            {"half fits", whole / 2},
            {"three quarters fit", whole * 3 / 4},
            {"all but the last byte fit", whole - 1}};
}
