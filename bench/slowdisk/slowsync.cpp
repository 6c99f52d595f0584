/*
 * Wraps fsync, fdatasync and syncfs: each finds the C library's own function once through
 * dlsym(RTLD_NEXT), sleeps first when the descriptor's file lies under the chosen folder, then
 * calls it. The environment is read on the first sync and kept in a static, and the atomic counter
 * of delayed syncs is shared by all threads.
 */
#include "slowsync.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

namespace {

struct Setting
{
    std::string folder; // with a closing '/'
    long delayMs = 0;
};

const Setting &setting()
{
    static const Setting read = [] {
        Setting s;
        const char *folder = std::getenv("VARDEON_BENCH_SLOW_SYNC_DIR");
        const char *delay = std::getenv("VARDEON_BENCH_SLOW_SYNC_MS");
        if (folder && *folder && delay) {
            char resolved[PATH_MAX];
            // The descriptors name their files by the resolved path.
            s.folder = ::realpath(folder, resolved) ? resolved : folder;
            // The trailing '/' makes the folder a prefix of whole path components only.
            if (s.folder.empty() || s.folder.back() != '/')
                s.folder += '/';
            // A delay that is not a number parses as 0, which turns the delay off.
            s.delayMs = std::strtol(delay, nullptr, 10);
        }
        return s;
    }();
    return read;
}

std::atomic<long> g_delayed { 0 };

// Whether fd names a file or folder under the chosen folder (or the folder itself).
bool isUnderFolder(int fd)
{
    const Setting &s = setting();
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    // One byte is kept free for the '/' appended below.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    // With folder "/a/b/", the target "/a/b" becomes "/a/b/" and matches, while "/a/bc" becomes
    // "/a/bc/" and does not.
    target[n] = '/';
    const std::string path(target, size_t(n) + 1);
    return path.compare(0, s.folder.size(), s.folder) == 0;
}

void delayFor(int fd)
{
    const Setting &s = setting();
    if (s.delayMs <= 0 || !isUnderFolder(fd))
        return;
    ++g_delayed;
    // Keeps the errno that readlink and nanosleep would change, so the caller sees only the real
    // sync's errno.
    const int saved = errno;
    // For example 1500 ms gives 1 s and 500000000 ns.
    timespec wait { s.delayMs / 1000, (s.delayMs % 1000) * 1000000L };
    // nanosleep writes the time left back into wait, so an interrupted sleep resumes for only the
    // rest.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) { }
    errno = saved;
}

template<typename Function> Function real(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

long SlowSync::delayedSyncs()
{
    return g_delayed.load();
}

extern "C" {

int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    delayFor(fd);
    return next(fd);
}

int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    delayFor(fd);
    return next(fd);
}

int syncfs(int fd)
{
    static const auto next = real<int (*)(int)>("syncfs");
    delayFor(fd);
    return next(fd);
}

} // extern "C"
