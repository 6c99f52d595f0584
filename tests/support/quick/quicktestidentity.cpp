// Compiled into each Qt Quick Test executable with the definitions that vardeon_add_qml_test
// gives it; it includes nothing heavier than its header, so a copy per test costs next to nothing.
#include "quicktestidentity.h"

const char *const quickTestName = QUICK_TEST_NAME;
const char *const quickTestSourceDir = QUICK_TEST_SOURCE_DIR;
