#pragma once

#include "frozendisk.h"

#include <QString>

#include <sys/types.h>

// A mounted file system frozen (see FrozenDisk) until thaw() or the destructor, and in any case
// after a bound: a guard process started with the freeze thaws it then, even when this process is
// gone by that time (a crash, a kill, an interrupt), so that no file system stays frozen.
class GuardedFreeze
{
public:
    GuardedFreeze(const QString &mountPoint, int boundMs);
    ~GuardedFreeze();
    GuardedFreeze(const GuardedFreeze &) = delete;
    GuardedFreeze &operator=(const GuardedFreeze &) = delete;

    bool isFrozen() const { return m_disk.isFrozen(); }
    // Thaws now; the guard is ended.
    void thaw();

private:
    FrozenDisk m_disk;
    pid_t m_guard = -1;
};
