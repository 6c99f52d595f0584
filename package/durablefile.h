#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

// Writes and removals that survive a power cut once they returned true. The kernel keeps
// written data and new, renamed or removed folder entries in memory for a while; a power cut
// loses what it kept. So a file is replaced by writing a temporary file beside it, syncing
// that file's data to the disk, renaming it over the target and then syncing the folder;
// a removal syncs the folder after the entry is gone.
namespace DurableFile {

enum Result { Written, NotCreated, NotWritten };

// Replaces path with data, created with mode when new. The temporary file is tempPath when
// given (a fixed name that recovery after a crash looks for), otherwise a unique name beside
// path that names this process as its writer (see WriteTemporaries). Written once all of it is
// on the disk; NotCreated when the temporary file cannot be made, NotWritten on any later
// failure. The old file then stays, and no temporary file is left. mayReplace, when given, is
// asked once the new data is on the disk; false leaves the old file (NotWritten).
Result write(const QString &path, const QByteArray &data, mode_t mode = 0600, const QString &tempPath = {},
    const std::function<bool()> &mayReplace = {});

// Creates path empty (an existing file is truncated) and syncs its folder.
bool createEmpty(const QString &path, mode_t mode = 0600);

// Removes path and syncs its folder; true when the file is gone (also when it was not there).
bool remove(const QString &path);

// Renames from over to and syncs the folder (both in one folder).
bool rename(const QString &from, const QString &to);

// Syncs the data of the existing file at path to the disk.
bool syncFile(const QString &path);

// Syncs the folder: entries made, renamed or removed in it are on the disk when it returns.
bool syncFolder(const QString &folder);

} // namespace DurableFile
