#pragma once

#include <QString>
#include <QtGlobal>

// Deletes every entry of folder whose name matches "*." + suffix, logging "file type removed:"
// with each full path. A missing folder logs "the directory path is not exist" (debug) and
// deletes nothing. Returns the outcome of the last deletion; false when nothing matched.
bool removeFileType(const QString &folder, const QString &suffix);

// Writes all size bytes of data to the descriptor, with as many write(2) calls as it takes
// (one, for a regular file), going on after interruptions. False on an error.
bool writeAll(int fd, const char *data, qint64 size);
