#pragma once

#include "tempappdir.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QString>

// The tablet application copied into app's program folder, so that its logs go to the app's
// logs/ folder; empty when that fails. VARDEON_BINARY names the built program.
inline QString installTabletProgram(const TempAppDir &app)
{
    const QString program = app.appDir() + QStringLiteral("/Vardeon");
    return QFile::copy(qEnvironmentVariable("VARDEON_BINARY"), program) ? program : QString();
}

// The environment of a start by the device's own start-up, as root like a system service: no
// login session (no XDG_RUNTIME_DIR) and no TMPDIR.
inline QProcessEnvironment tabletServiceEnvironment(const TempAppDir &app, const QString &busAddress)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"),
        QStringLiteral("/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/root"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    environment.insert(QStringLiteral("VARDEON_DEVICE_ROOT"), app.deviceRoot());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}
