#pragma once

#include <QString>

// The program's runtime folder (PlatformPaths::runtimeDir): the place of the files that last
// only until the device restarts and that no other account may read, plant, replace or block
// (the single-instance guard, the copies of the records of failed logins). It needs no login
// session: on the tablet it is "/run/vardeon", in the folder that only root can write and that
// the device empties at every start; on a host build it lies under the device root, as every
// device path does.
//
// The folder is made by the program's user with mode 0700 and opened without following a link.
// Its parent must be a folder (not a link) that only its owner, root or the program's user, can
// write; otherwise the runtime folder is not used, and no other folder is used in its place.
class RuntimeFolder
{
public:
    // Makes the folder when missing (on a host build its parent too, mode 0755), checks its
    // parent and opens it as OwnFolder does: a descriptor the caller closes, or -1 with the
    // reason in error().
    int open();
    QString error() const { return m_error; }

private:
    QString m_error;
};
