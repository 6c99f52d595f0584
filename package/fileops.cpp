/*
 * Helpers to delete a folder's files with one suffix and to write a whole buffer to a descriptor
 * across partial and interrupted writes.
 */
#include "fileops.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

#include <cerrno>

#include <unistd.h>

bool removeFileType(const QString &folder, const QString &suffix)
{
    QDir dir(folder);
    if (!dir.exists()) {
        qDebug() << "the directory path is not exist";
        return false;
    }
    bool result = false;
    const QStringList names
        = dir.entryList({ QStringLiteral("*.") + suffix }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = dir.absoluteFilePath(name);
        result = QFile::remove(path);
        qInfo().noquote() << "file type removed:" << path;
    }
    return result;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        // Zero written counts as failure, so the loop cannot spin without progress.
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}
