#pragma once

#include <QByteArray>
#include <QString>

// The temporary files that a durable replacement (DurableFile::write) writes beside its file
// before it renames them over it, and the removal of those that a crash or a power cut left.
//
// A temporary file's name says which process wrote it:
//
//     "<file name>.writing-<pid>-<start>-<boot>-<six letters and digits>"
//
// with the writing process's id, its start time (clock ticks after the boot, as /proc tells it),
// the first eight hex digits of the boot's id, and mkstemp's unique ending. Such a file is a
// leftover once the process named in it is not running any more: no process with that id and
// start time in this boot. A write under way in a running process (this one included, or another
// program that reads the same folder while the owner writes) is never a leftover, and no file
// named any other way is ever removed.
namespace WriteTemporaries {

// The mkstemp template of a temporary file of path, written by this process.
QByteArray templateFor(const QString &path);

// Whether fileName (a name without folder) is a temporary file of a replacement whose writer is
// no longer running. With target given, only temporary files of a replacement of the file
// called target count.
bool isLeftover(const QString &fileName, const QString &target = QString());

// Removes the leftovers of path's replacements lying beside it; the number removed. Each is
// logged.
int removeLeftoversOf(const QString &path);

// Removes the leftovers of every file's replacements in folder (not below it); the number removed.
int removeLeftoversIn(const QString &folder);

} // namespace WriteTemporaries
