#pragma once

#include <QNetworkInterface>
#include <QString>

// What every start of the tablet application writes before anything else runs: the start-up
// statistics, and the device settings that must exist (the time zone, and when missing the
// device's identity, its hardware addresses and the printing and update switches).
namespace StartupSettings {

// The failed unlock attempts kept from the previous run (LOGIN_ATTEMPTS), so a restart does not
// clear a lock-out; 0 when none is stored.
int storedUnlockAttempts();

// The statistics of a start; unlockAttempts is written as LOGIN_ATTEMPTS.
void writeStatistics(int unlockAttempts);

// Fills the device settings and writes the settings file once. osSettingsFile is the tablet
// operating system's settings file, read for its developer password (stored encrypted).
void fillDeviceSettings(const QString &osSettingsFile);

// The operating system's settings file as this build must open it.
QString osSettingsFile();

// Where the tablet application keeps its files, below its folder appDir: the settings file and the
// statistics file.
struct AppFiles
{
    QString settingsFile;
    QString statsFile;
};
AppFiles appFiles(const QString &appDir);
// Makes the data folder's sub-folders that are missing (residents, UserGuide, printQueue,
// commandQueue), each private to the program's user.
void makeDataFolders(const QString &dataDir);

// "+hh:mm" or "-hh:mm" of a local offset from UTC in seconds.
QString timeZoneText(int offsetSeconds);

// The hardware address of the first interface of that type that is not a loopback, in the
// order the system lists them; empty when there is none.
QString firstHardwareAddress(QNetworkInterface::InterfaceType type);

} // namespace StartupSettings
