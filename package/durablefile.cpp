/*
 * Implements the DurableFile operations with POSIX calls. Each creates, replaces, renames or
 * removes a file and then fsyncs the data and the containing folder, so success means the change
 * is on the disk. The helpers retry calls interrupted by a signal (EINTR) and open every
 * descriptor close-on-exec, so a child process started meanwhile inherits none.
 */
#include "durablefile.h"

#include "fileops.h"
#include "writetemporaries.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DurableFile {

namespace {

int openRetrying(const QByteArray &path, int flags, mode_t mode = 0)
{
    int fd = -1;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool syncAndClose(int fd)
{
    int synced = -1;
    do
        synced = ::fsync(fd);
    while (synced != 0 && errno == EINTR);
    // The descriptor is closed even when fsync failed, and the result is true only if both
    // succeeded.
    return ::close(fd) == 0 && synced == 0;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

bool syncFolder(const QString &folder)
{
    const int fd = openRetrying(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
    return fd >= 0 && syncAndClose(fd);
}

bool syncFile(const QString &path)
{
    const int fd = openRetrying(QFile::encodeName(path), O_RDONLY);
    return fd >= 0 && syncAndClose(fd);
}

Result write(const QString &path, const QByteArray &data, mode_t mode, const QString &tempPath,
    const std::function<bool()> &mayReplace)
{
    QByteArray temp = tempPath.isEmpty() ? WriteTemporaries::templateFor(path) : QFile::encodeName(tempPath);
    int fd = -1;
    if (tempPath.isEmpty()) {
        do
            fd = ::mkostemp(temp.data(), O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        // mkostemp creates the file with mode 0600, so fchmod applies the requested mode before
        // any data goes in.
        if (fd >= 0 && ::fchmod(fd, mode) != 0) {
            ::close(fd);
            ::unlink(temp.constData());
            return NotCreated;
        }
    } else {
        // A fixed temporary name left by an earlier run is truncated. The mode applies only when
        // the file is newly created.
        fd = openRetrying(temp, O_WRONLY | O_CREAT | O_TRUNC, mode);
    }
    if (fd < 0)
        return NotCreated;
    const bool written = writeAll(fd, data.constData(), data.size());
    const bool synced = syncAndClose(fd);
    // The rename is the switch-over: until it happens, the target keeps its old content.
    // mayReplace is asked only after the new bytes are synced.
    if (!written || !synced || (mayReplace && !mayReplace())
        || std::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temp.constData());
        return NotWritten;
    }
    // The rename has already happened here, so NotWritten from this step means the new content is
    // in place but its folder entry may not be on the disk yet.
    return syncFolder(folderOf(path)) ? Written : NotWritten;
}

bool createEmpty(const QString &path, mode_t mode)
{
    const int fd = openRetrying(QFile::encodeName(path), O_WRONLY | O_CREAT | O_TRUNC, mode);
    return fd >= 0 && syncAndClose(fd) && syncFolder(folderOf(path));
}

bool remove(const QString &path)
{
    // A file that is already gone counts as removed, and the folder is still synced.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return false;
    return syncFolder(folderOf(path));
}

bool rename(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
        && syncFolder(folderOf(to));
}

} // namespace DurableFile
