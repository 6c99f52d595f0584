#pragma once

#include "vocabulary.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <optional>

// Decisions of the device actions that the facade turns into back-end requests and status-bar
// values.
namespace DeviceActions {

// The status-bar battery icon: the charging icon while charging, else the level in steps of 5
// (at least 5, at most 100).
QString batteryIcon(int level, bool charging);

// What the status bar shows from the start until the back end's first reports: Wi-Fi
// disconnected, a zero date and time, and an empty storage.
struct StartStatus
{
    QJsonObject wifi;
    QJsonObject dateTime;
    QJsonObject storage;
};
StartStatus startStatus();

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

// A printer of the server's list as the settings keep it: its "ip_address", "port" and
// "tag_name" as text (numbers in decimal).
struct PrinterAddress
{
    QJsonObject printer;
    QString ip;
    QString port;
    QString name;
    // What choosing it as the default writes: PRINT_IP, PRINT_PORT and PRINTER_NAME, in that order.
    QVector<QPair<SettingsKeys, QString>> settings;
};
// The printer whose "tag_name" is name; with fallbackToFirst the list's first when none is.
// Everything empty when no printer is chosen.
PrinterAddress printerNamed(const QJsonArray &printers, const QString &name, bool fallbackToFirst);

// The settings a device configuration writes: code and name of the chosen store, facility and
// unit, in that order, looked up by name in the server's {name: code} lists. A name its list
// lacks is left out and makes the choice incomplete.
struct Configuration
{
    QVector<QPair<SettingsKeys, QString>> settings;
    bool complete = true;
};
Configuration chooseConfiguration(const QMap<QString, QString> &storeCodes, const QString &store,
    const QMap<QString, QString> &facilityCodes, const QString &facility,
    const QMap<QString, QString> &unitCodes, const QString &unit);

// The device report names the store, facility and unit it belongs to: the warning naming the three
// codes when any is missing, empty when the device is configured.
QString missingConfiguration(const QString &store, const QString &facility, const QString &unit);

// What restarts once a reconfiguration command removed its files: the program after a
// reconfiguration, the device after a factory reset or an erase; nothing for any other command.
std::optional<RestartTarget> restartAfter(ReconfigureTarget command);

// The steps of a reconfiguration command around the removal of its files: the restart that
// follows (none for an unknown command, which does nothing), whether the settings are first
// reduced to what a reconfigured device keeps, and whether the whole device is reset: the
// settings and statistics files go too (their writers stop before, so nothing writes a removed
// file again) and the counts of failed logins and PINs are forgotten.
struct ResetSteps
{
    std::optional<RestartTarget> restart;
    bool reduceSettings = false;
    bool wholeDevice = false;
};
ResetSteps resetSteps(ReconfigureTarget command);

} // namespace DeviceActions
