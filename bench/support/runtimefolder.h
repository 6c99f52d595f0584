#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

// A program a benchmark starts gets a runtime folder of its own below root: the single-instance
// guard lies there (it must be the user's alone, closed to others), so the run's program starts
// beside any other one on the machine.
inline void givePrivateRuntimeFolder(QProcessEnvironment &environment, const QString &root)
{
    const QString runtime = root + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
}
