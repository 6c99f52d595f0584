// The entry point of each Qt Quick Test executable, compiled once for all of them; the test's name
// and QML folder come from its own quicktestidentity.cpp (see vardeon_add_qml_test).
#include "quicktestidentity.h"
#include "quicktestsetup.h"

#include <QtQuickTest>

int main(int argc, char **argv)
{
    QuickTestSetup setup;
    const int result = quick_test_main_with_setup(argc, argv, quickTestName, quickTestSourceDir, &setup);
    return setup.finish(result);
}
