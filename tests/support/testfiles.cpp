/*
 * Reads and writes whole files for tests; writes create missing parent folders first.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {
bool put(const QString &path, const QByteArray &data, QIODevice::OpenMode mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // False when opening fails or when fewer bytes than given were written.
    return file.open(QIODevice::WriteOnly | mode) && file.write(data) == data.size();
}
} // namespace

bool writeFileBytes(const QString &path, const QByteArray &data)
{
    return put(path, data, QIODevice::Truncate);
}

bool appendFileBytes(const QString &path, const QByteArray &data)
{
    return put(path, data, QIODevice::Append);
}
