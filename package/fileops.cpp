#include "fileops.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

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
