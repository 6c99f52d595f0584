#pragma once

#include <QString>

// Decisions of the device actions that the facade turns into back-end requests and status-bar
// values.
namespace DeviceActions {

// The status-bar battery icon: the charging icon while charging, else the level in steps of 5
// (at least 5, at most 100).
QString batteryIcon(int level, bool charging);

// A power-key hold longer than this powers the device off; shorter ones put it to sleep.
constexpr qint64 kPowerKeyShutdownMs = 1000;
inline bool powerKeyShutsDown(qint64 heldMs)
{
    return heldMs > kPowerKeyShutdownMs;
}

enum class UpdateStep {
    Refused, // offline: nothing is asked of the updater
    UpToDate, // nothing new to download (or it is already being downloaded)
    Download, // hand the offer to the updater
};
// What a manual update does with the server's offered version.
UpdateStep updateStep(
    bool online, const QString &offered, const QString &running, const QString &lastDownloaded);

} // namespace DeviceActions
