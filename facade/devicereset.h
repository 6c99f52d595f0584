#pragma once

#include "vocabulary.h"

#include <QString>

// The files that reconfiguration, factory reset and data wipe remove. Only what lies inside
// the application's own folders is touched: a folder that is a symbolic link is unlinked, never
// followed, and a link to a file is removed itself, never its target.
class DeviceReset
{
public:
    // dataDir ends with "/"; the two files are the settings and statistics files.
    DeviceReset(const QString &dataDir, const QString &settingsFile, const QString &statsFile);

    // Reconfigure: the data folder's files whose name holds a dot, and the folders
    // prescriptionOrders, admissionOrders and forms. FactoryReset and EraseAllData: also the
    // settings and statistics files and the folders residents, UserGuide, printQueue and
    // commandQueue. False for any other target (nothing is removed).
    bool removeFiles(ReconfigureTarget target) const;

private:
    void removeFolder(const QString &name) const;

    QString m_dataDir;
    QString m_settingsFile;
    QString m_statsFile;
};
