/*
 * Replaces fsync and fdatasync with versions that first note each synced path under one watched
 * folder, along with whether the call ran on the application's main thread, and then call the real
 * function. watch sets the folder and clears the list, and syncs returns a copy; both take the
 * same mutex that note takes.
 */
#include "syncrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

namespace {

std::mutex g_mutex;
QString g_folder; // resolved, with a closing '/'
QList<SyncRecord::Sync> g_syncs;

void note(int fd)
{
    // errno is restored on exit, so readlink failing here never changes what the caller sees.
    const int saved = errno;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n > 0) {
        const QString path = QFile::decodeName(QByteArray(target, int(n)));
        const QCoreApplication *app = QCoreApplication::instance();
        // Without a QCoreApplication, every sync counts as off the main thread.
        const bool onMain = app && QThread::currentThread() == app->thread();
        std::lock_guard<std::mutex> lock(g_mutex);
        // Appending '/' lets the watched folder itself match, as well as the paths below it.
        if (!g_folder.isEmpty() && (path + QLatin1Char('/')).startsWith(g_folder))
            g_syncs.append({ path, onMain });
    }
    errno = saved;
}

template<typename Function> Function real(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

void SyncRecord::watch(const QString &folder)
{
    QString resolved = QDir(folder).canonicalPath();
    // canonicalPath is empty for a folder that does not exist yet; the cleaned path is used in
    // that case.
    if (resolved.isEmpty())
        resolved = QDir::cleanPath(folder);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folder = resolved + QLatin1Char('/');
    g_syncs.clear();
}

QList<SyncRecord::Sync> SyncRecord::syncs()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_syncs;
}

extern "C" {

int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    note(fd);
    return next(fd);
}

int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    note(fd);
    return next(fd);
}

} // extern "C"
