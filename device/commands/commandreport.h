#pragma once

#include <QJsonObject>
#include <QString>

// What a command's log says when it is reported. A command that was not run (refused,
// failed to download or unpack, no script) is reported with the reason on every report: the
// reason becomes its log and is also kept in its record ("command_refusal"), on the disk, so
// that a report after a failed upload or a restart still gives it. A command that ran, or may
// have been running when the program stopped, is reported by the scan with the restart text;
// one whose code the list of commands run does not hold never started, and says so.
namespace CommandReport {

// The record with reason kept as its refusal.
QJsonObject withRefusal(QJsonObject record, const QString &reason);

// Keeps reason in the record "<code>.jbin" (when there is one) and writes it as the log
// "<code>.log", both on the disk. False when either could not be written.
bool refuse(const QString &dataDir, const QString &code, const QString &reason);

// The log of a record left over, as the scan reports it: its refusal when it has one;
// otherwise, when mayHaveRun (its code is in the list of commands run, or the list could not
// be read), "Command <command_name>:<command_code> executed and device restarted", and
// when not, that the program stopped before the command started.
QString leftOverText(const QJsonObject &record, bool mayHaveRun);

} // namespace CommandReport
