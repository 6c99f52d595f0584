#pragma once

#include <QString>

#include <functional>

// One downloaded command, from its archive to its log: the signed manifest in the record's
// "command_signature" is checked (CommandManifest) against the command code, the device's
// machine number, the time and the archive's SHA-256; a code that has run before is refused
// (CommandHistory). The archive is then unpacked, the code recorded as run (on the disk, before
// anything of the archive runs), its script run with sh under a reaper (GroupProcess: 3000 ms
// at most, then everything it started is killed), and the output is written as the command
// log. An archive that fails a check or the unpacking, or holds no script named like its
// folder, runs nothing and is not recorded as run; the reason becomes the log instead and is
// kept with the record (CommandReport). The archive is deleted in every case.
//
// Blocks for as long as the tools run: meant for a task of the global thread pool.
namespace CommandRun {

// False when the download is not one of the runner's commands (its key lacks "COMAD" or is no
// valid command code) or the archive is missing: nothing was done and nothing is to report.
// Otherwise the log is written and the command is to be reported. aboutToRun is called once
// just before the script starts.
// machineNo is the device's machine number, read by the caller on the settings' thread.
bool execute(const QString &dataDir, const QString &archivePath, const QString &code,
    const QString &machineNo, const std::function<void()> &aboutToRun);

} // namespace CommandRun
