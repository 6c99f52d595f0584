#pragma once

#include <QString>

// Where the program finds its own folder and the device's files and tools.
//
// On the tablet every device path is used as written. On a host build every absolute
// device path is resolved under the folder named by VARDEON_DEVICE_ROOT, and device
// tools are looked up only in that folder's bin/, so a host run never touches (or
// reboots) the machine it runs on.
namespace PlatformPaths {

// The program folder: the folder of the running executable (/proc/self/exe, read once; no
// application object needed), unless a test has overridden it with setApplicationDir(). Empty
// when it cannot be told.
QString applicationDir();

// Test seam: makes applicationDir() answer dir; an empty dir restores the default.
void setApplicationDir(const QString &dir);

// The data folder of the program installed in appDir: "<appDir>/data/" (ending in "/"; see
// ProgramFolders, which names all of a program's folders).
QString dataDir(const QString &appDir);
// The data folder of this program: dataDir(applicationDir()).
QString dataDir();

// The device root of a host build (VARDEON_DEVICE_ROOT, or "<application dir>/device-root"
// when unset); empty on the device.
QString deviceRoot();

// The folder of this program's files that last until the device restarts, ending in "/": on the
// tablet "/run/vardeon/" (it needs no login session), on a host build "<device root>/run/vardeon/".
// RuntimeFolder makes it and opens it safely.
QString runtimeDir();

// An absolute device path ("/dev/fb0", "/home/olvenra/scripts/...") as this build must open it.
QString devicePath(const QString &absolutePath);

// The program to start for a device tool ("rfkill", "reboot", ...). On a host build
// this is always "<device root>/bin/<tool>", whether or not it exists.
QString deviceTool(const QString &tool);

} // namespace PlatformPaths
