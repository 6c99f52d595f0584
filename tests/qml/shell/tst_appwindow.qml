import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0

// The main window: sections, access, navigation, drawer and status bar.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "AppWindow"
        when: windowShown

        readonly property var sectionNames: ["DashboardPage", "residentList_page", "binder_page", "SettingsPage", "HelpPage"]

        function find(name) {
            return harness.find(shell.window, name)
        }

        function open(roles) {
            tabletAdapter.accessRoles = roles
            shell.start()
            tabletAdapter.residentlistReady()
            return shell.page
        }

        function shownSections() {
            var shown = []
            for (var i = 0; i < sectionNames.length; ++i) {
                if (find(sectionNames[i]).visible)
                    shown.push(i)
            }
            return shown
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function test_start_section_and_entries_data() {
            return [
                { tag: "all allowed", roles: {}, start: 0, disabled: [], indicator: false },
                { tag: "no dashboard", roles: { "DASHBORD": "N" }, start: 1, disabled: [0], indicator: false },
                { tag: "only binder", roles: { "DASHBORD": "N", "RESIDENT": "N", "SETTING": "N" }, start: 2,
                  disabled: [0, 1, 3], indicator: false },
                { tag: "X and V allow", roles: { "DASHBORD": "X", "RESIDENT": "V" }, start: 0, disabled: [], indicator: false },
                { tag: "none allowed", roles: { "DASHBORD": "N", "RESIDENT": "N", "BINDER": "N", "SETTING": "N" },
                  start: 4, disabled: [0, 1, 2, 3], indicator: true }
            ]
        }

        function test_start_section_and_entries(data) {
            var page = open(data.roles)
            compare(page.listCurrentIndex, data.start)
            compare(shownSections(), [data.start])
            compare(shell.window.loadingIndicatorVisible, data.indicator)
            for (var i = 0; i < 5; ++i) {
                var entry = find("drawerEntry" + i)
                var disabled = data.disabled.indexOf(i) >= 0
                compare(entry.enabled, !disabled, "entry " + i)
                compare(entry.opacity, disabled ? 0.15 : 1.0, "entry " + i)
            }
        }

        function test_navigation_data() {
            return [
                { tag: "to binder", index: 2, current: 2, denied: false },
                { tag: "to help", index: 4, current: 4, denied: false },
                { tag: "current section", index: 0, current: 0, denied: false },
                { tag: "index 5", index: 5, current: 0, denied: false },
                { tag: "index -1", index: -1, current: 0, denied: false },
                { tag: "denied settings", index: 3, current: 0, denied: true }
            ]
        }

        function test_navigation(data) {
            var page = open({ "SETTING": "N" })
            shell.windowProperties.navigateToPage(data.index)
            compare(page.listCurrentIndex, data.current)
            compare(shownSections(), [data.current])
            compare(find("accessDeniedPopup").visible, data.denied)
            if (data.denied)
                compare(harness.find(find("accessDeniedPopup"), "popupBody").text,
                        "Your user role has no access to requested page.")
        }

        function test_denied_section_returns_to_the_dashboard() {
            var page = open({ "SETTING": "N" })
            shell.windowProperties.navigateToPage(2)
            shell.windowProperties.navigateToPage(3)
            Pen.tap(find("popupCloseButton"))
            verify(!find("accessDeniedPopup").visible)
            compare(page.listCurrentIndex, 0)
            compare(shownSections(), [0])
        }

        function test_lost_access_is_shown_after_the_lock() {
            var page = open({})
            shell.windowProperties.navigateToPage(1)
            tabletAdapter.screenLocked = true
            verify(!page.visible)
            tabletAdapter.accessRoles = { "RESIDENT": "N" }
            tabletAdapter.screenLocked = false
            verify(page.visible)
            verify(find("accessDeniedPopup").visible)
        }

        function test_drawer_entries_and_toggle() {
            var page = open({})
            tabletAdapter.clearCalls()
            Pen.tap(find("drawerEntry2"))
            compare(page.listCurrentIndex, 2)
            compare(tabletAdapter.callCount("interruptIdle"), 1)
            var drawer = find("sideDrawer")
            compare(drawer.width, 150)
            Pen.tap(find("drawerToggle"))
            compare(drawer.width, 275)
            compare(shell.window.leftPanelWidth, 250)
            compare(tabletAdapter.callCount("interruptIdle"), 2)
            Pen.tap(find("drawerToggle"))
            compare(drawer.width, 150)
            compare(shell.window.leftPanelWidth, 150)
            Pen.tap(find("lockButton"))
            compare(tabletAdapter.callCount("lockScreen"), 1)
        }

        function test_drawer_ignores_taps_while_the_keyboard_is_up() {
            var page = open({})
            shell.windowProperties.setYomoKeyboardVisible(true)
            verify(!find("drawerEntry1").enabled)
            mouseClick(find("drawerEntry1"))
            compare(page.listCurrentIndex, 0)
        }

        function test_status_bar_and_drawer_texts() {
            tabletAdapter.setAnswer("getSettingsvalue", function(key) { return key === "STORE_NAME" ? "<i>Maple</i>" : "" })
            tabletAdapter.machineNo = "M-17"
            tabletAdapter.toggleText = "10.0.0.7"
            tabletAdapter.batteryPercentage = 87
            open({})
            compare(find("statusStoreName").text, "<i>Maple</i>")
            compare(find("statusStoreName").textFormat, Text.PlainText)
            compare(find("statusToggleText").text, "10.0.0.7")
            compare(find("statusBatteryPercentage").text, "87")
            compare(find("drawerMachineNo").text, "M-17")
            compare(find("drawerVersion").text, "1.0.198 MVP")
        }

        function test_empty_store_name_reads_na() {
            open({})
            compare(find("statusStoreName").text, "N/A")
        }

        function test_screenshot() {
            tabletAdapter.setAnswer("getSettingsvalue", function(key) {
                return { "STORE_NAME": "Maple Store", "FACILITY_NAME": "Maple House", "UNIT_NAME": "North" }[key] || ""
            })
            tabletAdapter.machineNo = "M-17"
            tabletAdapter.batteryPercentage = 87
            open({})
            verify(harness.saveScreenshot(shell.window, "appwindow") !== "")
        }
    }
}
