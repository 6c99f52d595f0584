/*
 * Stands in for fsync, fdatasync and syncfs. Each looks up the real function once through
 * dlsym(RTLD_NEXT) and, for a descriptor whose /proc/self/fd link lies under a configured folder,
 * sleeps before calling it. The folders and the delay live in one mutex-guarded Setting, filled
 * from the environment on first use or replaced by setDelay. Atomic counters record how many syncs
 * were delayed, how many are sleeping now and the peak, and UnderWay keeps the last two for the
 * span of each delayed call.
 */
#include "slowsync.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

namespace {

struct Setting
{
    std::vector<std::string> paths; // each with a closing '/'
    long delayMs = 0;
};

std::mutex g_mutex;
bool g_read = false;
Setting g_setting;

std::atomic<long> g_delayed { 0 };
std::atomic<long> g_underWay { 0 };
std::atomic<long> g_mostAtOnce { 0 };

std::string resolved(const std::string &path)
{
    char buffer[PATH_MAX];
    // The descriptors name their files by the resolved path.
    std::string result = ::realpath(path.c_str(), buffer) ? buffer : path;
    // A closing '/' makes prefix tests match whole path parts, so "/data/" does not match
    // "/database/x/".
    if (result.empty() || result.back() != '/')
        result += '/';
    return result;
}

Setting setting()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The environment is read once, by whichever call comes first; the copy that is returned lets
    // callers use it without holding the lock.
    if (!g_read) {
        g_read = true;
        const char *folder = std::getenv("VARDEON_BENCH_SLOW_SYNC_DIR");
        const char *delay = std::getenv("VARDEON_BENCH_SLOW_SYNC_MS");
        if (folder && *folder && delay) {
            g_setting.paths = { resolved(folder) };
            g_setting.delayMs = std::strtol(delay, nullptr, 10);
        }
    }
    return g_setting;
}

// Whether fd names a file or folder at or under one of the chosen paths.
bool isUnder(int fd, const Setting &s)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    // readlink does not terminate its output; putting '/' at position n lets a chosen folder match
    // itself as well as the files below it.
    target[n] = '/';
    const std::string path(target, size_t(n) + 1);
    return std::any_of(s.paths.begin(), s.paths.end(),
        [&path](const std::string &chosen) { return path.compare(0, chosen.size(), chosen) == 0; });
}

// Counts a delayed sync as under way for as long as it lives.
class UnderWay
{
public:
    UnderWay()
    {
        const long now = ++g_underWay;
        long most = g_mostAtOnce.load();
        // Raises the peak to now unless another thread has already stored a higher value; a failed
        // exchange reloads most and tries again.
        while (now > most && !g_mostAtOnce.compare_exchange_weak(most, now)) { }
    }
    ~UnderWay() { --g_underWay; }
    UnderWay(const UnderWay &) = delete;
    UnderWay &operator=(const UnderWay &) = delete;
};

template<typename Function> Function real(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Runs the real sync, late when fd is under a chosen path.
template<typename Function> int sync(Function next, int fd)
{
    const Setting s = setting();
    if (s.delayMs <= 0 || !isUnder(fd, s))
        return next(fd);
    ++g_delayed;
    UnderWay underWay;
    // errno is saved so that the sleep cannot change what the caller sees; after a signal,
    // nanosleep resumes with the time that remains.
    const int saved = errno;
    // A delay of 1500 ms becomes 1 s and 500000000 ns.
    timespec wait { s.delayMs / 1000, (s.delayMs % 1000) * 1000000L };
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) { }
    errno = saved;
    return next(fd);
}

} // namespace

void SlowSync::setDelay(const std::vector<std::string> &paths, long ms)
{
    // Reading the environment first ensures that a later first sync cannot replace these paths
    // with the environment's.
    setting();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_setting.paths.clear();
    for (const std::string &path : paths)
        g_setting.paths.push_back(resolved(path));
    g_setting.delayMs = ms;
    // The peak restarts from the syncs sleeping right now, not from zero.
    g_mostAtOnce = g_underWay.load();
}

long SlowSync::delayedSyncs()
{
    return g_delayed.load();
}

long SlowSync::syncsUnderWay()
{
    return g_underWay.load();
}

long SlowSync::mostAtOnce()
{
    return g_mostAtOnce.load();
}

extern "C" {

int fsync(int fd)
{
    // Resolved once per function; RTLD_NEXT finds the definition after this one, normally the C
    // library's.
    static const auto next = real<int (*)(int)>("fsync");
    return sync(next, fd);
}

int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    return sync(next, fd);
}

int syncfs(int fd)
{
    static const auto next = real<int (*)(int)>("syncfs");
    return sync(next, fd);
}

} // extern "C"
