#pragma once

#include <QString>

#include <functional>

// One downloaded command, from its archive to its log: the archive's signature is checked
// against the record's "command_signature", the archive is unpacked, its script run with sh in
// a process group of its own (3000 ms at most, then the whole group is killed), and the output
// is written as the command log. An archive that fails the check or the unpacking is never run;
// the reason becomes the log instead. The archive is deleted in every case.
//
// Blocks for as long as the tools run: meant for a task of the global thread pool.
namespace CommandRun {

// False when the download is not one of the runner's commands (its key lacks "COMAD" or is no
// valid command code) or the archive is missing: nothing was done and nothing is to report.
// Otherwise the log is written and the command is to be reported. aboutToRun is called once
// just before the script starts.
bool execute(const QString &dataDir, const QString &archivePath, const QString &code,
    const std::function<void()> &aboutToRun);

} // namespace CommandRun
