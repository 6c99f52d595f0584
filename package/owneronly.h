#pragma once

#include <QString>

// Closes a folder tree to every account but the owner: the folder and every folder below it
// lose their group and other permission bits (0755 becomes 0700), and so does every plain file
// (0644 becomes 0600). Links are neither followed nor changed, nor is anything else that is
// not a plain file or a folder. Entries that are private already are only looked at, so a walk
// over a tree that needs nothing costs one status call per entry. A missing folder is nothing
// to do.
namespace OwnerOnly {

// False when an entry could not be looked at or changed (the walk goes on with the rest).
bool restrict(const QString &folder);

} // namespace OwnerOnly
