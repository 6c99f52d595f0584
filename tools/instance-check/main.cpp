// Tells whether a tablet application holds this machine's single-instance guard, as a second
// start of the application would find it:
//
//   vardeon-instance-check     exit status 0: the guard is free; 1: another Vardeon holds it;
//                              2: the guard's folder cannot be used (the reason on standard error);
//                                 the application does not start then either
//
// A guard that a killed application left behind does not count: the check clears it, as the
// application's own start does. The guard's files lie in the program's runtime folder
// ("/run/vardeon" on the tablet; on a host build under the device root, VARDEON_DEVICE_ROOT), so
// the check sees the applications started on the same device root.
#include "vardeonguard.h"

int main()
{
    VardeonGuard guard(VardeonGuard::applicationKey());
    if (!guard.isUsable())
        return 2;
    return guard.isAnotherRunning() ? 1 : 0;
}
