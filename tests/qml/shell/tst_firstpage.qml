import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0

// Which page the shell shows, from the endpoint check at start and the facade's signals.
Item {
    id: testCase
    width: 1404
    height: 1872

    TestCase {
        name: "FirstPage"
        when: windowShown

        property Item shellRoot: null

        function buildShell(validEndpoint) {
            tabletAdapter.setAnswer("validateMobileUrl", validEndpoint)
            var component = Qt.createComponent("qrc:/main.qml")
            compare(component.status, Component.Ready, component.errorString())
            shellRoot = component.createObject(testCase)
            return shellRoot
        }

        function pageSource() {
            return harness.find(shellRoot, "rootPageLoader").source.toString()
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
        }

        function cleanup() {
            if (shellRoot)
                shellRoot.destroy()
            shellRoot = null
            compare(harness.takeQmlWarnings(), [])
        }

        function test_invalid_endpoint_opens_the_configuration_page() {
            buildShell(false)
            compare(pageSource(), "qrc:/pages/configPage.qml")
            verify(tabletAdapter.configScreensVisible)
            verify(!shellRoot.blockingAreaEnabled)
        }

        function test_valid_endpoint_waits_for_the_facade() {
            buildShell(true)
            compare(pageSource(), "")
            compare(tabletAdapter.callCount("validateMobileUrl"), 1)
        }

        // The editors wait hidden for the pages: built with the shell when no page comes at once,
        // right after the configuration page when it does.
        function test_editors_are_ready_after_the_first_page_data() {
            return [
                { tag: "configuration page", validEndpoint: false },
                { tag: "no page", validEndpoint: true }
            ]
        }

        function test_editors_are_ready_after_the_first_page(data) {
            buildShell(data.validEndpoint)
            tryVerify(function() {
                return harness.find(shellRoot, "prescriptionEditor") !== null
                    && harness.find(shellRoot, "admissionEditor") !== null
            }, 5000, "the editors")
            verify(!harness.find(shellRoot, "prescriptionEditor").visible)
            verify(!harness.find(shellRoot, "admissionEditor").visible)
            verify(harness.find(shellRoot, "rootPageLoader").visible)
        }

        // A book rendered before the editors were built still opens its editor over the page.
        function test_an_editor_opened_at_once_covers_the_page() {
            buildShell(false)
            tabletAdapter.admissionBookRendered(0)
            verify(harness.find(shellRoot, "admissionEditor").visible)
            verify(!harness.find(shellRoot, "rootPageLoader").visible)
            // The test's data folder has no forms.
            compare(harness.takeQmlWarnings().filter(function(warning) {
                return warning.indexOf("QML Image: Cannot open") < 0
            }), [])
        }

        function test_signals_choose_the_page_data() {
            return [
                { tag: "tabletUserChanged", signal: "tabletUserChanged", page: "qrc:/pages/LoginPage.qml", config: true },
                { tag: "usersDataReady", signal: "usersDataReady", page: "qrc:/pages/LoginPage.qml", config: true },
                { tag: "storesChanged", signal: "storesChanged", page: "qrc:/pages/configPage.qml", config: true },
                { tag: "loadingResidentsData", signal: "loadingResidentsData", page: "qrc:/pages/LoadingPage.qml", config: false },
                { tag: "residentlistReady", signal: "residentlistReady", page: "qrc:/pages/AppWindow.qml", config: false }
            ]
        }

        function test_signals_choose_the_page(data) {
            buildShell(true)
            shellRoot.blockingAreaEnabled = true
            tabletAdapter[data.signal]()
            compare(pageSource(), data.page)
            compare(tabletAdapter.configScreensVisible, data.config)
            if (data.signal !== "loadingResidentsData")
                verify(!shellRoot.blockingAreaEnabled)
        }

        function test_resident_list_locks_the_main_window_in_order() {
            buildShell(true)
            tabletAdapter.clearCalls()
            tabletAdapter.residentlistReady()
            var lockCalls = tabletAdapter.callNames().filter(function(name) {
                return ["allowScreenLock", "lockScreen", "ensureDiskAvailable"].indexOf(name) >= 0
            })
            compare(lockCalls, ["allowScreenLock", "lockScreen", "ensureDiskAvailable"])
        }

        // A late user list never throws a logged-in user back to the login page.
        function test_user_list_changes_the_page_only_before_login_data() {
            return [
                { tag: "no page", before: "", after: "qrc:/pages/LoginPage.qml" },
                { tag: "configuration page", before: "storesChanged", after: "qrc:/pages/LoginPage.qml" },
                { tag: "loading page", before: "loadingResidentsData", after: "qrc:/pages/LoadingPage.qml" },
                { tag: "main window", before: "residentlistReady", after: "qrc:/pages/AppWindow.qml" }
            ]
        }

        function test_user_list_changes_the_page_only_before_login(data) {
            buildShell(true)
            if (data.before !== "")
                tabletAdapter[data.before]()
            tabletAdapter.usersDataReady()
            compare(pageSource(), data.after)
            tabletAdapter.tabletUserChanged()
            compare(pageSource(), data.after)
        }

        function test_stores_reply_keeps_an_open_configuration_page() {
            buildShell(false)
            var page = harness.find(shellRoot, "rootPageLoader").item
            tabletAdapter.storesChanged()
            compare(harness.find(shellRoot, "rootPageLoader").item, page)
        }

        function test_timeout_and_stop_switch_the_indicators_off() {
            buildShell(true)
            shellRoot.loadingIndicatorVisible = true
            shellRoot.blockingAreaEnabled = true
            tabletAdapter.stopLoadingIndicator()
            verify(!shellRoot.loadingIndicatorVisible)
            verify(shellRoot.blockingAreaEnabled)
            shellRoot.loadingIndicatorVisible = true
            tabletAdapter.timeout()
            verify(!shellRoot.loadingIndicatorVisible)
            verify(!shellRoot.blockingAreaEnabled)
        }
    }
}
