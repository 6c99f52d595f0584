#pragma once

#include <QSettings>
#include <QString>

// A file or folder named in the configuration: absolute paths and resource paths (":/...")
// stay as they are, relative ones are taken from the folder of the configuration file.
QString configRelativePath(const QSettings *settings, const QString &path);
