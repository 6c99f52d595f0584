#pragma once

#include <QString>

// Deletes every entry of folder whose name matches "*." + suffix, logging "file type removed:"
// with each full path. A missing folder logs "the directory path is not exist" (debug) and
// deletes nothing. Returns the outcome of the last deletion; false when nothing matched.
bool removeFileType(const QString &folder, const QString &suffix);
