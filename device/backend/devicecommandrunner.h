#pragma once

#include <QString>
#include <QStringList>

// What a device command wrote before it ended or was killed at its time-out.
struct CommandOutput
{
    QString out;
    QString err;
    QString failure; // why the program did not run at all; empty when it ran

    // What a command's failure line shows: its standard error, or why it did not run.
    QString error() const { return failure.isEmpty() ? err : failure; }
};

// Runs the device's commands for the back end. Called from pool threads and from the back
// end's own thread at the same time, so implementations must be thread-safe. The program is
// always a path made by DeviceCommands::tool().
class DeviceCommandRunner
{
public:
    virtual ~DeviceCommandRunner() = default;
    // Starts program with arguments (no shell in between), waits up to timeoutMs and returns
    // what it wrote; a program still running then is killed. A program that did not run gives
    // empty outputs and says why in failure.
    virtual CommandOutput run(const QString &program, const QStringList &arguments, int timeoutMs) = 0;
};

// The runner of the application: real processes. On a host build it starts nothing outside
// the device root's bin/ folder, whatever it is asked.
class ProcessCommandRunner final : public DeviceCommandRunner
{
public:
    CommandOutput run(const QString &program, const QStringList &arguments, int timeoutMs) override;
};

// Paths of the device's tools, scripts and files, as this build must use them.
namespace DeviceCommands {
// The program to start for a device tool ("rfkill", "sh", ...).
QString tool(const QString &name);
// A device script of the tablet's installation ("getssid.sh" -> "/home/olvenra/scripts/getssid.sh").
QString script(const QString &name);
// Any other absolute device path ("/tmp/ssid.lst", "/usr/share/zoneinfo", ...).
QString path(const QString &absolutePath);
} // namespace DeviceCommands
