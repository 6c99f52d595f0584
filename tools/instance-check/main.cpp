// Tells whether a tablet application holds this machine's single-instance guard, as a second
// start of the application would find it:
//
//   vardeon-instance-check     exit status 0: the guard is free; 1: another Vardeon holds it
//
// A guard that a killed application left behind does not count: the check clears it, as the
// application's own start does. The guard's key files lie in the temporary folder (TMPDIR), so
// the check sees the applications started with the same one.
#include "vardeonguard.h"

int main()
{
    VardeonGuard guard(VardeonGuard::applicationKey());
    return guard.isAnotherRunning() ? 1 : 0;
}
