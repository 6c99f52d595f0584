// The entry point of each Qt Quick Test executable; QUICK_TEST_NAME and QUICK_TEST_SOURCE_DIR
// come from vardeon_add_qml_test.
#include "quicktestsetup.h"

#include <QtQuickTest>

int main(int argc, char **argv)
{
    QuickTestSetup setup;
    const int result = quick_test_main_with_setup(argc, argv, QUICK_TEST_NAME, QUICK_TEST_SOURCE_DIR, &setup);
    return setup.finish(result);
}
