#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh application folder for one test: the program folder (PlatformPaths::applicationDir)
// and the device root point into a temporary folder that is removed afterwards.
class TempAppDir
{
public:
    TempAppDir();
    ~TempAppDir();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // "<temp>/app": what the program sees as its own folder.
    QString appDir() const;
    // "<temp>/device": the device root (VARDEON_DEVICE_ROOT is set to it for the test's lifetime).
    QString deviceRoot() const;
    // A path inside the application folder, e.g. filePath("conf/Vardeon.cbin").
    QString filePath(const QString &relative) const;
    // Everything the program wrote to its daily logs (logs/), the files in name order.
    QString logText() const;

    // Writes an executable shell script "<device root>/bin/<tool>" that plays a device tool.
    bool installTool(const QString &tool, const QByteArray &script) const;
    // Installs a device "ping" that gets through until the file "<device root>/bin/ping.down"
    // exists, and then loses every packet.
    bool installSwitchablePing() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousRoot;
    bool m_hadRoot = false;
};
