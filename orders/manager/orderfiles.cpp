/*
 * Implements the page-file helpers: name checks, durable writes handed to DurableFile, a quick
 * write of new files through a unique temporary name, and the startup pass over replaceFile's
 * leftover temporaries. finishInterruptedReplacements takes each name ending in tempSuffix(), puts
 * a missing committed ".sbin" in place only when its temporary matches the ".swbin" working ink
 * beside it, or is whole ink text when there is none, and removes every other leftover.
 * removeCommittedWorkingInk removes working ink only after the committed copy and its folder are
 * synced.
 */
#include "orderfiles.h"

#include "durablefile.h"
#include "inkpoints.h"
#include "safefilename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace OrderFiles {

QString basePath(const QString &path)
{
    // Searches the whole path, so "/x/page.sbin" gives "/x/page".
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot);
}

bool isSafeNamePart(const QString &value)
{
    return value.isEmpty() || SafeFileName::isSafe(value);
}

QString legacyPageCode(const QString &pageInfoCode)
{
    return isSafeNamePart(pageInfoCode) ? pageInfoCode : QString();
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    const QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // Compares the entry's parent with the cleaned folder, so "folder/sub/x" fails while
    // "folder/sub/../x" passes.
    return info.absolutePath() == dir && !info.fileName().isEmpty();
}

bool replaceFile(const QString &path, const QByteArray &data)
{
    return DurableFile::write(path, data, 0600, path + tempSuffix()) == DurableFile::Written;
}

bool createEmpty(const QString &path)
{
    return DurableFile::createEmpty(path);
}

bool writeNew(const QString &path, const QByteArray &data)
{
    QByteArray temp = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    // mkostemp replaces the six X with a unique suffix and creates the file exclusively, so
    // writers at the same time never share a temporary file.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        // A write cut short by a signal is retried; a zero or failed write ends the loop with done
        // short of the size, which fails the check below.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // The rename comes only after a full write and a good close, so the target appears whole or
    // not at all; nothing is synced here.
    const bool written = ::close(fd) == 0 && done == data.size()
        && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0;
    if (!written)
        ::unlink(temp.constData());
    return written;
}

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when temp holds a whole committed ink file whose target is missing: then it was the
// committed file's first version, the ink of the working file beside it.
bool isWholeFirstCommit(const QString &temp, const QString &target)
{
    const QByteArray content = contentOf(temp);
    const QByteArray working = contentOf(basePath(target) + QStringLiteral(".swbin"));
    if (!working.isEmpty())
        return content == (working.startsWith(',') ? working : ',' + working);
    return InkPoints::isWhole(content);
}

} // namespace

void finishInterruptedReplacements(const QString &folder)
{
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList({ QStringLiteral("*") + tempSuffix() }, QDir::Files)) {
        const QString temp = info.absoluteFilePath();
        const QString target = temp.left(temp.size() - tempSuffix().size());
        if (!QFile::exists(target) && target.endsWith(QLatin1String(".sbin"))
            && isWholeFirstCommit(temp, target)) {
            qInfo() << "putting the ink of an interrupted save in place:" << QFileInfo(target).fileName();
            if (!DurableFile::rename(temp, target))
                qWarning() << "the ink of an interrupted save can not be put in place:" << temp;
            // The temporary file is kept even when the rename failed, so the next pass tries
            // again.
            continue;
        }
        DurableFile::remove(temp);
    }
}

bool removeCommittedWorkingInk(const QString &working, const QString &committed)
{
    // The && order keeps the working file until the committed file and its folder are both synced.
    return DurableFile::syncFile(committed) && DurableFile::syncFolder(QFileInfo(committed).absolutePath())
        && DurableFile::remove(working);
}

bool anyPageFile(const QString &base)
{
    for (const char *ending : { ".swbin", ".sbin", ".bbin", ".mbin", ".lock" }) {
        if (QFile::exists(base + QLatin1String(ending)))
            return true;
    }
    return false;
}

} // namespace OrderFiles
