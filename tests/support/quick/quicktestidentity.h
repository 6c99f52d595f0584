#pragma once

// The name of a Qt Quick Test executable and the folder of its tst_*.qml files. Each executable
// compiles quicktestidentity.cpp with its own QUICK_TEST_NAME and QUICK_TEST_SOURCE_DIR.
extern const char *const quickTestName;
extern const char *const quickTestSourceDir;
