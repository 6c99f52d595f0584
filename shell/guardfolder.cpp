/*
 * Gives the single-instance guard a folder of its own, with files in it that are plain, owned by
 * this user and have a single name. open() must succeed first: it takes a descriptor on the
 * folder, which renewFile() resolves its names against, and holds a shared lock through that
 * descriptor until destruction. safeFile() clears any foreign entry at a name, and openFile()
 * opens the name without following links and rechecks what it opened. renewFile() puts a fresh
 * file with a new inode in place.
 */
#include "guardfolder.h"

#include "ownfolder.h"
#include "platformpaths.h"
#include "runtimefolder.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFileMode = 0600;
constexpr const char *kName = "vardeon-guard";

// The check st_nlink == 1 rejects a file that also has another hard link, which some other path
// could reach.
bool isOwnPlainFile(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

} // namespace

GuardFolder::GuardFolder()
    : m_path(path())
{
}

GuardFolder::~GuardFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString GuardFolder::path()
{
    return PlatformPaths::runtimeDir() + QLatin1String(kName);
}

bool GuardFolder::open()
{
    RuntimeFolder runtimeFolder;
    const int runtime = runtimeFolder.open();
    if (runtime < 0) {
        m_error = runtimeFolder.error();
        return false;
    }
    // The runtime descriptor is needed only to resolve the folder name, so it is closed whatever
    // the outcome.
    const int fd = OwnFolder::open(runtime, kName, m_path, &m_error);
    ::close(runtime);
    if (fd < 0)
        return false;
    // A cleaner that finds the folder locked leaves it alone; a failed lock changes nothing else.
    ::flock(fd, LOCK_SH | LOCK_NB);
    m_fd = fd;
    return true;
}

QString GuardFolder::safeFile(const QString &name) const
{
    const QString file = m_path + QLatin1Char('/') + name;
    const QByteArray native = QFile::encodeName(file);
    struct stat info = {};
    // lstat sees a link itself rather than its target. rmdir removes only an empty folder, so a
    // folder with content stays, and a later open of that name fails on it.
    if (::lstat(native.constData(), &info) == 0 && !isOwnPlainFile(info)) {
        if (S_ISDIR(info.st_mode))
            ::rmdir(native.constData());
        else
            ::unlink(native.constData());
    }
    return file;
}

int GuardFolder::openFile(const QString &name) const
{
    const QByteArray native = QFile::encodeName(safeFile(name));
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    struct stat info = {};
    // The fstat check catches whatever was put at the name between safeFile() and the open, such
    // as a hard-linked file, which O_NOFOLLOW does not refuse.
    if (fd >= 0 && ::fstat(fd, &info) == 0 && isOwnPlainFile(info))
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool GuardFolder::renewFile(const QString &name) const
{
    safeFile(name); // what is no plain file of this user goes first
    // Names are resolved against the folder's descriptor, so open() must have succeeded first;
    // with m_fd at -1 the relative openat calls fail.
    const QByteArray target = QFile::encodeName(name);
    const QByteArray fresh = target + QByteArrayLiteral(".new");
    // The file at the name stays open, so its inode cannot go to the fresh file.
    const int current
        = ::openat(m_fd, target.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (current < 0)
        return false;
    ::unlinkat(m_fd, fresh.constData(), 0);
    const int fd
        = ::openat(m_fd, fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    bool renewed = fd >= 0;
    if (fd >= 0)
        ::close(fd);
    // renameat replaces the target in one step, so the name refers to either the old file or the
    // new one. When the rename fails, the fresh file is removed.
    if (renewed && ::renameat(m_fd, fresh.constData(), m_fd, target.constData()) != 0) {
        ::unlinkat(m_fd, fresh.constData(), 0);
        renewed = false;
    }
    ::close(current);
    return renewed;
}
