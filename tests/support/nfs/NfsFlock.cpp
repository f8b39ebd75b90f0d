// flock() as the Linux NFS client gives it, for a test's child process to load ahead of the C
// library. The client emulates flock() with byte-range locks, which need the file opened for the
// kind of lock asked: an exclusive lock on a file opened for reading only is refused, and a shared
// one on a file opened for writing only, both with EBADF. With RIDEVO_NFS_BLOCCHI_RIFIUTATI set every
// lock is refused with ENOLCK, as when the server's lock manager does not answer. Unlocking, and
// everything else, goes to the C library's flock().
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

extern "C" int flock(int fd, int operation) noexcept {
    using Flock = int (*)(int, int);
    static const Flock next = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if ((operation & (LOCK_EX | LOCK_SH)) != 0) {
        if (std::getenv("RIDEVO_NFS_BLOCCHI_RIFIUTATI") != nullptr) {
            errno = ENOLCK;
            return -1;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0)
            return -1; // not an open file: EBADF already
        const int access = flags & O_ACCMODE;
        if (((operation & LOCK_EX) != 0 && access == O_RDONLY) ||
            ((operation & LOCK_SH) != 0 && access == O_WRONLY)) {
            errno = EBADF;
            return -1;
        }
    }
    if (next == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd, operation);
}
