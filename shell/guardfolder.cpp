#include "guardfolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr const char *kName = "vardeon-guard";

bool isOwnPlainFile(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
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

QString GuardFolder::runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.startsWith(QLatin1Char('/')) ? QDir::cleanPath(runtime) : QString();
}

QString GuardFolder::path()
{
    const QString runtime = runtimeFolder();
    return runtime.isEmpty() ? QString() : runtime + QLatin1Char('/') + QLatin1String(kName);
}

int GuardFolder::openRuntimeFolder()
{
    const QString runtime = runtimeFolder();
    if (runtime.isEmpty()) {
        m_error = QStringLiteral("XDG_RUNTIME_DIR names no folder (the user's runtime folder, which only "
                                 "its user can write, is needed; no other folder is used in its place)");
        return -1;
    }
    const int fd
        = ::open(QFile::encodeName(runtime).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info = {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        m_error = QStringLiteral("the runtime folder %1 cannot be opened as a folder: %2")
                      .arg(runtime, systemError());
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        m_error = QStringLiteral("the runtime folder %1 is not this user's own (owner %2, mode %3)")
                      .arg(runtime)
                      .arg(info.st_uid)
                      .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        ::close(fd);
        return -1;
    }
    return fd;
}

bool GuardFolder::open()
{
    const int runtime = openRuntimeFolder();
    if (runtime < 0)
        return false;
    // Only its user (and root) can put anything in the runtime folder; whatever else lies at the
    // guard folder's name is moved out of the way, never followed.
    struct stat found = {};
    if (::fstatat(runtime, kName, &found, AT_SYMLINK_NOFOLLOW) == 0
        && !(S_ISDIR(found.st_mode) && found.st_uid == ::geteuid())) {
        const QByteArray aside
            = QByteArray(kName) + ".foreign." + QByteArray::number(qulonglong(found.st_ino));
        if (S_ISDIR(found.st_mode))
            ::renameat(runtime, kName, runtime, aside.constData());
        else
            ::unlinkat(runtime, kName, 0);
    }
    if (::mkdirat(runtime, kName, kFolderMode) != 0 && errno != EEXIST) {
        m_error = QStringLiteral("%1 cannot be made: %2").arg(m_path, systemError());
        ::close(runtime);
        return false;
    }
    const int fd = ::openat(runtime, kName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(runtime);
    struct stat info = {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        m_error = QStringLiteral("%1 is no folder of its own: %2").arg(m_path, systemError());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        m_error = QStringLiteral("%1 belongs to another account").arg(m_path);
        ::close(fd);
        return false;
    }
    if ((info.st_mode & 07777) != kFolderMode && ::fchmod(fd, kFolderMode) != 0) {
        m_error = QStringLiteral("%1 cannot be closed to other accounts: %2").arg(m_path, systemError());
        ::close(fd);
        return false;
    }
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
    if (fd >= 0 && ::fstat(fd, &info) == 0 && isOwnPlainFile(info))
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool GuardFolder::renewFile(const QString &name) const
{
    safeFile(name); // what is no plain file of this user goes first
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
    if (renewed && ::renameat(m_fd, fresh.constData(), m_fd, target.constData()) != 0) {
        ::unlinkat(m_fd, fresh.constData(), 0);
        renewed = false;
    }
    ::close(current);
    return renewed;
}
