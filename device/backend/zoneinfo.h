#pragma once

#include <QString>

// Time-zone names against the system's zone directory.
namespace ZoneInfo {

// The zone file below zoneDir that name names, as a path relative to zoneDir with the
// directory's own spelling ("EUROPE/BERLIN" -> "Europe/Berlin"): each component is matched
// exactly, else without regard to case. Empty when the name is refused: empty, absolute, with
// an empty, "." or ".." component, or naming no regular file inside zoneDir (links
// leading out of it included).
QString resolve(const QString &zoneDir, const QString &name);

} // namespace ZoneInfo
