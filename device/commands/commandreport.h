#pragma once

#include <QJsonObject>
#include <QString>

// What a command's log says when it is reported. A command that was not run (refused,
// failed to download or unpack, no script) is reported with the reason on every report: the
// reason becomes its log and is also kept in its record ("command_refusal"), on the disk, so
// that a report after a failed upload or a restart still gives it. A command that ran, or may
// have been running when the program stopped, is reported by the scan with the restart text.
namespace CommandReport {

// The record with reason kept as its refusal.
QJsonObject withRefusal(QJsonObject record, const QString &reason);

// Keeps reason in the record "<code>.jbin" (when there is one) and writes it as the log
// "<code>.log", both on the disk. False when either could not be written.
bool refuse(const QString &dataDir, const QString &code, const QString &reason);

// The log of a record left over, as the scan reports it: its refusal when it has one,
// otherwise "Command <command_name>:<command_code> executed and device restarted".
QString leftOverText(const QJsonObject &record);

} // namespace CommandReport
