#include "orderfiles.h"

#include "safefilename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace OrderFiles {

QString basePath(const QString &path)
{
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
    return info.absolutePath() == dir && !info.fileName().isEmpty();
}

namespace {

bool flushToDisk(QFile &file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

bool replaceFile(const QString &path, const QByteArray &data)
{
    const QString temp = path + tempSuffix();
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(data) == data.size() && flushToDisk(file);
    file.close();
    if (!written || !renameOver(temp, path)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool createEmpty(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text))
        return false;
    file.close();
    return true;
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
