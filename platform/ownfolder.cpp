/*
 * Opens a folder of this user relative to a parent that is already held open, so every step names
 * it through that descriptor rather than through a full path. Each failure closes what it opened,
 * writes the reason to *error and answers -1.
 */
#include "ownfolder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

namespace OwnFolder {

int open(int parentFd, const QByteArray &name, const QString &path, QString *error)
{
    const char *const native = name.constData();
    // Whatever lies at the name that is no folder of this user is moved out of the way, never
    // followed.
    struct stat found = {};
    // AT_SYMLINK_NOFOLLOW makes a link itself be examined. A foreign folder is renamed to
    // name.foreign.<inode>, so folders with different inodes get different names, and anything
    // else is unlinked.
    if (::fstatat(parentFd, native, &found, AT_SYMLINK_NOFOLLOW) == 0
        && !(S_ISDIR(found.st_mode) && found.st_uid == ::geteuid())) {
        const QByteArray aside = name + ".foreign." + QByteArray::number(qulonglong(found.st_ino));
        if (S_ISDIR(found.st_mode))
            ::renameat(parentFd, native, parentFd, aside.constData());
        else
            ::unlinkat(parentFd, native, 0);
    }
    // EEXIST is accepted because this user's folder may already be there; the mode given here is
    // reduced by the umask, and the chmod below restores it.
    if (::mkdirat(parentFd, native, kFolderMode) != 0 && errno != EEXIST) {
        *error = QStringLiteral("%1 cannot be made: %2").arg(path, systemError());
        return -1;
    }
    // O_NOFOLLOW and O_DIRECTORY refuse a link or a non-folder placed at the name after the checks
    // above, and fstat then reads the owner of the folder actually opened.
    const int fd = ::openat(parentFd, native, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info = {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        *error = QStringLiteral("%1 is no folder of its own: %2").arg(path, systemError());
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    if (info.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1 belongs to another account").arg(path);
        ::close(fd);
        return -1;
    }
    // All twelve mode bits are compared, so setuid, setgid and sticky bits are cleared as well;
    // 0755, for example, becomes 0700.
    if ((info.st_mode & 07777) != kFolderMode && ::fchmod(fd, kFolderMode) != 0) {
        *error = QStringLiteral("%1 cannot be closed to other accounts: %2").arg(path, systemError());
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace OwnFolder
