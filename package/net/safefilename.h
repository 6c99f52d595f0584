#pragma once

#include <QString>

// Server values that become part of a local file name (patient codes, page-info codes, paper
// version codes, names taken from URLs) are checked first, so that no reply can make the tablet
// write outside the data folder or over a hidden file.
namespace SafeFileName {

// Non-empty, no "/", "\", "..", NUL, and not starting with ".".
bool isSafe(const QString &name);

// The supported file type ending the URL's path (".png", ".tar.gz", ...), or an empty text when
// the path ends with none of them.
QString extensionOf(const QString &url);

} // namespace SafeFileName
