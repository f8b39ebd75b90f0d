// A share so slow that a write to one file does not end until the test lets it, for a test's child
// process to load ahead of the C library. Writes to the file named by RIDEVO_SCRITTURE_TRATTENUTE
// (to any file whose name begins so, when it ends with '*') wait, each, until the file named by
// RIDEVO_SCRITTURE_RILASCIATE is there; at the first write held the file named by RIDEVO_SCRITTURE_FERME is
// made, so that the test knows the child is inside it. Every other write, and every write once released, goes
// to the C library as it is.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool toHeldFile(int fd) {
    static const char* const held = std::getenv("RIDEVO_SCRITTURE_TRATTENUTE");
    if (held == nullptr)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length < 0)
        return false;
    path[length] = '\0';
    const size_t named = std::strlen(held);
    if (named > 0 && held[named - 1] == '*')
        return std::strncmp(path, held, named - 1) == 0;
    return std::strcmp(path, held) == 0;
}

void waitWhileHeld(int fd) {
    if (!toHeldFile(fd))
        return;
    const char* const released = std::getenv("RIDEVO_SCRITTURE_RILASCIATE");
    if (released == nullptr || ::access(released, F_OK) == 0)
        return;
    static bool told = false;
    if (!told) {
        told = true;
        if (const char* const stopped = std::getenv("RIDEVO_SCRITTURE_FERME")) {
            const int mark = ::open(stopped, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (mark >= 0)
                ::close(mark);
        }
    }
    while (::access(released, F_OK) != 0)
        ::usleep(10000);
}

template <class Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    waitWhileHeld(fd);
    return real(fd, buffer, count);
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    waitWhileHeld(fd);
    return real(fd, buffer, count, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    waitWhileHeld(fd);
    return real(fd, buffer, count, offset);
}
