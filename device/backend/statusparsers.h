#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// Readers of the outputs of the device's status commands, and the records built from them.
// Stateless: used by the back end's pool tasks and its own thread alike.
namespace StatusParsers {

struct PingResult
{
    bool gotThrough = false;
    int loss = 100; // percent of lost packets; 100 when the output tells nothing
};
// One "ping -c 1" run: through when the summary reports 0 % loss and nothing is unreachable.
PingResult parsePing(const QString &output);

struct BatteryReading
{
    bool valid = false; // false: the script printed nothing, the last reading stands
    int level = 0;
    QString state;
};
// "<level> <state>", split at every single blank.
BatteryReading parseBattery(const QString &output);

// Icon of the used share of the storage (percent), in steps of ten.
QString storageIcon(float usedPercent);
// A size in gigabytes as shown: "12.34 GB", or "500.00 MB" below one gigabyte.
QString storageText(double gigabytes);
// {"icon", "total", "free", "used"} of a volume.
QJsonObject storageRecord(qint64 totalBytes, qint64 availableBytes);

// The driver version from "lshw -class network": the text after "version:" on its first line
// that holds it, simplified; empty when none does.
QString parseDriverVersion(const QString &lshwOutput);

// Whether a firewall status report says the firewall is on: its first line holding "Status:"
// has "active" as its second word.
bool parseFirewallActive(const QString &statusReport);

// {"date", "time", "choppedTime"} of the status bar's clock.
QJsonObject clockRecord(const QDateTime &now);

} // namespace StatusParsers
