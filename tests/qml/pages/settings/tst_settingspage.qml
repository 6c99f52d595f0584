import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "../pagetest.js" as PageTest

// The settings section inside the main window, against the stand-in facade.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost { id: shell }

    TestCase {
        name: "SettingsPage"
        when: windowShown

        property Item appWindow: null
        property Item page: null
        property Item bubble: null

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            shell.start()
            appWindow = shell.showPage("qrc:/pages/AppWindow.qml")
            appWindow.navigate(3)
            page = harness.find(appWindow, "SettingsPage")
            bubble = harness.find(shell.window, "notificationBubble")
            verify(page.visible)
            tabletAdapter.clearCalls()
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function entry(name) {
            return harness.find(page, name + "Entry")
        }


        function answerBubble(buttonName) {
            Pen.tap(harness.find(bubble, buttonName))
        }

        function test_entries_data() {
            return [
                { tag: "change user", name: "changeUser", header: "Change User", sub: "Switch to another user" },
                { tag: "factory reset", name: "factoryReset", header: "Factory Reset", sub: "Delete your account completely" },
                { tag: "reconfigure", name: "reconfigure", header: "Reconfigure", sub: "Configure your credentials" },
                { tag: "wi-fi", name: "wifi", header: "Wi-Fi", sub: "Configure Wi-Fi settings" },
                { tag: "local printer", name: "localPrinter", header: "Local Printer", sub: "Configure Local Printer settings" },
                { tag: "general settings", name: "generalSettings", header: "General settings", sub: "Configure device settings" }
            ]
        }

        function test_entries(data) {
            var item = entry(data.name)
            compare(item.headerText, data.header)
            compare(item.subHeaderText, data.sub)
            compare(harness.find(page, "logoutButton").text, "Logout")
        }

        // The destructive entries need their code in the user's rights; Wi-Fi only must not be "N".
        function test_enabling_by_role_data() {
            return [
                { tag: "no rights listed", roles: {}, reset: false, reconfigure: false, wifi: true },
                { tag: "full rights", roles: { SETTINGFACTRESET: "X", SETTINGRECONFIG: "X", SETTINGWIFI: "X" },
                  reset: true, reconfigure: true, wifi: true },
                { tag: "view rights", roles: { SETTINGFACTRESET: "V", SETTINGRECONFIG: "V" }, reset: true, reconfigure: true, wifi: true },
                { tag: "denied", roles: { SETTINGFACTRESET: "N", SETTINGRECONFIG: "N", SETTINGWIFI: "N" },
                  reset: false, reconfigure: false, wifi: false },
                { tag: "empty permission", roles: { SETTINGFACTRESET: "", SETTINGRECONFIG: "X" }, reset: false, reconfigure: true, wifi: true },
                { tag: "only reconfigure", roles: { SETTINGRECONFIG: "X", SETTINGWIFI: "N" }, reset: false, reconfigure: true, wifi: false }
            ]
        }

        function test_enabling_by_role(data) {
            tabletAdapter.accessRoles = data.roles
            var expected = { factoryReset: data.reset, reconfigure: data.reconfigure, wifi: data.wifi,
                             changeUser: true, localPrinter: true, generalSettings: true }
            for (var name in expected) {
                compare(entry(name).enabled, expected[name], name)
                compare(entry(name).opacity, expected[name] ? 1.0 : 0.5, name)
            }
            // A disabled entry cannot be opened.
            var names = ["factoryReset", "reconfigure", "wifi"]
            for (var i = 0; i < names.length; ++i) {
                if (expected[names[i]])
                    continue
                Pen.tap(entry(names[i]))
                verify(!bubble.visible, names[i])
                verify(!page.supportPageLoaded, names[i])
            }
        }

        function test_confirmations_data() {
            return [
                { tag: "change user", tap: "changeUserEntry", erase: false, call: "changeUser", busy: "",
                  message: "You will be logged out to change the user\n\nAre You sure ?" },
                { tag: "factory reset", tap: "factoryResetEntry", erase: true, call: "deviceFactoryReset", busy: "factoryResetEntry",
                  message: "All your data will be erased including configuration key and login credentials\n\nAre You sure ?" },
                { tag: "reconfigure", tap: "reconfigureEntry", erase: false, call: "reconfigureDevice", busy: "reconfigureEntry",
                  message: "You will be logged out to change the configuration\n\nAre You sure ?" },
                { tag: "logout", tap: "logoutButton", erase: false, call: "changeUser", busy: "",
                  message: "\n\nAre You sure to logout?" }
            ]
        }

        function test_confirmations(data) {
            tabletAdapter.accessRoles = { SETTINGFACTRESET: "X", SETTINGRECONFIG: "X" }
            var target = harness.find(page, data.tap)
            var actions = ["changeUser", "deviceFactoryReset", "reconfigureDevice"]

            // "No" does nothing.
            Pen.tap(target)
            compare(PageTest.pageCalls(tabletAdapter), ["interruptIdle"])
            verify(bubble.visible)
            compare(harness.find(bubble, "bubbleBody").text, data.message)
            compare(harness.find(bubble, "bubbleAcceptButton").text, data.erase ? "Erase" : "Yes")
            answerBubble("bubbleRejectButton")
            verify(!bubble.visible)
            for (var i = 0; i < actions.length; ++i)
                compare(tabletAdapter.callCount(actions[i]), 0, actions[i])

            Pen.tap(target)
            answerBubble("bubbleAcceptButton")
            for (i = 0; i < actions.length; ++i)
                compare(tabletAdapter.callCount(actions[i]), actions[i] === data.call ? 1 : 0, actions[i])
            var names = ["changeUser", "factoryReset", "reconfigure"]
            for (i = 0; i < names.length; ++i) {
                var busy = harness.find(entry(names[i]), "settingsItemBusy")
                compare(busy.visible, names[i] + "Entry" === data.busy, names[i])
            }
        }

        // Reconfiguring deletes the orders that were not sent: the question says how many.
        function test_reconfigure_names_unsent_orders_data() {
            return [
                { tag: "none", prescriptions: 0, admissions: 0,
                  message: "You will be logged out to change the configuration\n\nAre You sure ?" },
                { tag: "one", prescriptions: 0, admissions: 1,
                  message: "You will be logged out to change the configuration\n1 unsent order will be deleted.\n\nAre You sure ?" },
                { tag: "several", prescriptions: 2, admissions: 1,
                  message: "You will be logged out to change the configuration\n3 unsent orders will be deleted.\n\nAre You sure ?" }
            ]
        }

        function test_reconfigure_names_unsent_orders(data) {
            tabletAdapter.accessRoles = { SETTINGRECONFIG: "X" }
            tabletAdapter.pendingPrescriptionCount = data.prescriptions
            tabletAdapter.pendingAdmissionCount = data.admissions
            Pen.tap(entry("reconfigure"))
            compare(harness.find(bubble, "bubbleBody").text, data.message)
            if (data.tag === "several")
                harness.saveScreenshot(shell.window, "settingspage-reconfigure")
        }

        function test_sub_pages_data() {
            return [
                { tag: "wi-fi", name: "wifi", page: "WiFiPage", url: "qrc:/pages/WiFiPage.qml" },
                { tag: "local printer", name: "localPrinter", page: "PrinterPage", url: "qrc:/pages/PrinterPage.qml" },
                { tag: "general settings", name: "generalSettings", page: "GeneralSettingsPage", url: "qrc:/pages/GeneralSettingsPage.qml" }
            ]
        }

        function test_sub_pages(data) {
            var loader = harness.find(page, "supportPageLoader")
            var list = harness.find(page, "settingsEntries")
            Pen.tap(entry(data.name))
            compare(PageTest.pageCalls(tabletAdapter)[0], "interruptIdle")
            verify(page.supportPageLoaded)
            compare(loader.source.toString(), data.url)
            compare(loader.item.objectName, data.page)
            verify(loader.visible)
            verify(!list.visible)

            // A sub-page closes itself by clearing supportPageLoaded.
            page.supportPageLoaded = false
            compare(loader.source.toString(), "")
            verify(list.visible)

            // Showing the section again always starts on the list.
            Pen.tap(entry(data.name))
            appWindow.navigate(0)
            appWindow.navigate(3)
            verify(!page.supportPageLoaded)
            compare(loader.source.toString(), "")
        }

        function test_screenshot() {
            tabletAdapter.accessRoles = { SETTINGFACTRESET: "N", SETTINGRECONFIG: "X" }
            harness.saveScreenshot(shell.window, "settingspage")
        }
    }
}
