import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0

// The loading page fills its bar by one hundredth a second and opens the main window when full;
// a finished sync brings it to 98 % at once.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost { id: shell }

    TestCase {
        name: "LoadingPage"
        when: windowShown

        property Item page: null

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            shell.start()
            tabletAdapter.softwareVersion = "1.0.198 MVP"
            tabletAdapter.loadingResidentsData()
            page = shell.page
            compare(harness.find(shell.window, "rootPageLoader").source.toString(), "qrc:/pages/LoadingPage.qml")
        }

        function cleanup() {
            shell.stop()
            page = null
        }

        function progressText() {
            return harness.find(page, "progressText").text
        }

        function test_starts_empty() {
            compare(progressText(), "0 %")
            compare(harness.find(page, "versionText").text, "Ver# 1.0.198 MVP")
            compare(harness.find(page, "progressTimer").interval, 1000)
        }

        function test_finished_sync_fills_to_98_then_opens_the_main_window() {
            tabletAdapter.dataSynced()
            compare(progressText(), "98 %")
            compare(tabletAdapter.callCount("residentlistReady"), 0)
            // Two more seconds fill the bar.
            tryVerify(function() { return tabletAdapter.callCount("residentlistReady") === 1 }, 5000)
            compare(harness.find(shell.window, "rootPageLoader").source.toString(), "qrc:/pages/AppWindow.qml")
        }

        // Without a sync the bar fills in a hundred steps (whole hundredths, so it does end) and
        // opens the main window.
        function test_full_bar_opens_the_main_window() {
            var timer = harness.find(page, "progressTimer")
            timer.interval = 5
            tryVerify(function() { return tabletAdapter.callCount("residentlistReady") === 1 }, 5000)
            compare(harness.find(shell.window, "rootPageLoader").source.toString(), "qrc:/pages/AppWindow.qml")
            compare(tabletAdapter.callCount("residentlistReady"), 1)
        }

        function test_screenshot() {
            page.filledSteps = 42
            compare(harness.saveScreenshot(shell.window, "loading_page").length > 0, true)
        }
    }
}
