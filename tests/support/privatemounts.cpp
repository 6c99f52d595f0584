#include "privatemounts.h"

#include <QDir>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace PrivateMounts {

bool enter()
{
    static const bool entered = [] {
        // A namespace entered by one of several threads would be that thread's alone.
        const bool oneThread
            = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()
            == 1;
        if (::geteuid() != 0 || !oneThread || ::unshare(CLONE_NEWNS) != 0)
            return false;
        // Mounts made here do not reach the machine's namespace, nor the other way round.
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return entered;
}

} // namespace PrivateMounts
