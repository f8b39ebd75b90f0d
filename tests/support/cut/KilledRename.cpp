// A process killed between two renames, as a kill or a power cut stops it, for a test's child
// process to load ahead of the C library. The renames whose source or target name holds the text of
// RIDEVO_RINOMINE_CONTATE are counted; the one numbered by RIDEVO_RINOMINA_UCCISA (from 1) is never
// made: the process dies of SIGKILL instead. Every other rename goes to the C library as it is.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

void killAtItsTurn(const char* from, const char* to) {
    static const char* const counted = std::getenv("RIDEVO_RINOMINE_CONTATE");
    static const char* const killed = std::getenv("RIDEVO_RINOMINA_UCCISA");
    if (counted == nullptr || killed == nullptr)
        return;
    if (std::strstr(from, counted) == nullptr && std::strstr(to, counted) == nullptr)
        return;
    static int seen = 0;
    if (++seen == std::atoi(killed))
        ::kill(::getpid(), SIGKILL);
}

template <class Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    killAtItsTurn(from, to);
    return real(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    killAtItsTurn(from, to);
    return real(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    killAtItsTurn(from, to);
    return real(fromFolder, from, toFolder, to, flags);
}
