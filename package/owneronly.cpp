#include "owneronly.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnerOnly {

namespace {

constexpr mode_t kOthers = S_IRWXG | S_IRWXO;
// Deeper folders are left as they are: the program's own trees are a few levels deep.
constexpr int kMaxDepth = 32;

int openNoFollow(int folderFd, const char *name, int flags)
{
    int fd = -1;
    do
        fd = ::openat(folderFd, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The entry's mode without its group and other bits, set through a descriptor of the entry
// itself, so that a link put in its place meanwhile is not followed.
bool closeEntry(int fd, const struct stat &info)
{
    struct stat now = {};
    if (::fstat(fd, &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)
        return false;
    return (now.st_mode & kOthers) == 0 || ::fchmod(fd, now.st_mode & 07777 & ~kOthers) == 0;
}

// Walks the open folder fd (closed here).
bool walk(int fd, int depth)
{
    DIR *folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent *entry = ::readdir(folder)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (entry->d_type != DT_DIR && entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat info = {};
        if (::fstatat(::dirfd(folder), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (depth >= kMaxDepth)
                continue;
            const int child = openNoFollow(::dirfd(folder), name, O_RDONLY | O_DIRECTORY);
            if (child < 0 || !closeEntry(child, info)) {
                ok = false;
                if (child >= 0)
                    ::close(child);
                continue;
            }
            ok = walk(child, depth + 1) && ok;
        } else if (S_ISREG(info.st_mode) && (info.st_mode & kOthers) != 0) {
            const int file = openNoFollow(::dirfd(folder), name, O_RDONLY);
            ok = file >= 0 && closeEntry(file, info) && ok;
            if (file >= 0)
                ::close(file);
        }
    }
    ::closedir(folder);
    return ok;
}

} // namespace

bool restrict(const QString &folder)
{
    const int fd = openNoFollow(AT_FDCWD, QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return errno == ENOENT;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !closeEntry(fd, info)) {
        ::close(fd);
        return false;
    }
    return walk(fd, 0);
}

} // namespace OwnerOnly
