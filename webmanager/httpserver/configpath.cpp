/*
 * Resolves a configured path against the configuration file's folder, leaving empty, resource and
 * absolute paths as they are.
 */
#include "configpath.h"

#include <QDir>
#include <QFileInfo>

QString configRelativePath(const QSettings *settings, const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || QDir::isAbsolutePath(path))
        return path;
    const QString base = QFileInfo(settings->fileName()).absolutePath();
    return QDir::cleanPath(base + QLatin1Char('/') + path);
}
