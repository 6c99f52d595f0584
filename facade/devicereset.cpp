/*
 * Deletes the application's data for a reconfiguration command: files in the data folder by
 * pattern, then a fixed list of folders under it. Each folder is first checked for being a
 * symbolic link, which is removed as a link only. The resets also delete the settings and
 * statistics files before the folders.
 */
#include "devicereset.h"

#include "datafiles.h"
#include "fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

DeviceReset::DeviceReset(const QString &dataDir, const QString &settingsFile, const QString &statsFile)
    : m_dataDir(dataDir)
    , m_settingsFile(settingsFile)
    , m_statsFile(statsFile)
{
}

bool DeviceReset::removeFiles(ReconfigureTarget target) const
{
    QStringList folders;
    switch (target) {
    case Reconfigure:
        folders = QStringList { DataFiles::prescriptionOrdersFolder, DataFiles::admissionOrdersFolder,
            DataFiles::formsFolder };
        break;
    case FactoryReset:
    case EraseAllData:
        QFile::remove(m_settingsFile);
        QFile::remove(m_statsFile);
        folders = QStringList { DataFiles::prescriptionOrdersFolder, DataFiles::admissionOrdersFolder,
            DataFiles::residentsFolder, DataFiles::formsFolder, DataFiles::userGuideFolder,
            DataFiles::printQueueFolder + QLatin1Char('/'),
            DataFiles::commandQueueFolder + QLatin1Char('/') };
        break;
    // An unknown target returns before anything is deleted.
    default:
        return false;
    }
    removeFileType(m_dataDir, QStringLiteral("*"));
    for (const QString &folder : qAsConst(folders))
        removeFolder(folder);
    return true;
}

void DeviceReset::removeFolder(const QString &name) const
{
    // cleanPath drops the trailing "/" of the queue folders, so QFileInfo looks at the link itself
    // rather than the folder it points to.
    const QString path = QDir::cleanPath(m_dataDir + name);
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // The link is ours; what it points at is not.
        QFile::remove(path);
        return;
    }
    // A missing path or a plain file under a folder's name is left alone.
    if (!info.isDir())
        return;
    const bool removed = QDir(path).removeRecursively();
    qDebug().noquote() << QStringLiteral("Directory %1 deletion operation ").arg(path)
            + QLatin1String(removed ? "finished successfully" : "failed");
}
