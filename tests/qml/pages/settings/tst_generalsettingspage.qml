import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "../pagetest.js" as PageTest

// The general settings page, opened from the settings section, against the stand-in facade.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost { id: shell }

    TestCase {
        name: "GeneralSettingsPage"
        when: windowShown

        property Item settingsPage: null
        property Item page: null
        property Item bubble: null

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            shell.start()
            var appWindow = shell.showPage("qrc:/pages/AppWindow.qml")
            appWindow.navigate(3)
            settingsPage = harness.find(appWindow, "SettingsPage")
            bubble = harness.find(shell.window, "notificationBubble")
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        // Opens the page as the user does, from its entry of the settings list.
        function openPage() {
            Pen.tap(harness.find(settingsPage, "generalSettingsEntry"))
            page = harness.find(settingsPage, "GeneralSettingsPage")
            verify(page !== null)
            tabletAdapter.clearCalls()
            return page
        }

        function part(name) {
            return harness.find(page, name)
        }


        function test_versions() {
            tabletAdapter.newSoftwareVersion = { version: "1.0.205 MVP" }
            openPage()
            compare(part("installedVersion").text, "1.0.198 MVP")
            compare(part("offeredVersion").text, "1.0.205 MVP")
            harness.saveScreenshot(shell.window, "generalsettingspage")
        }

        // What the update row shows: the button ("Update Now" or "Reboot") or the progress.
        function test_update_row_data() {
            return [
                { tag: "no offer", offer: "Software is up to date", ready: false, started: [],
                  text: "Software is up to date", button: false, progress: false },
                { tag: "offer", offer: "1.0.205 MVP", ready: false, started: [],
                  text: "1.0.205 MVP", button: "Update Now", progress: false },
                { tag: "download started", offer: "1.0.205 MVP", ready: false, started: [true],
                  text: "1.0.205 MVP", button: false, progress: true },
                { tag: "download failed", offer: "1.0.205 MVP", ready: false, started: [true, false],
                  text: "1.0.205 MVP", button: "Update Now", progress: false },
                { tag: "installed", offer: "1.0.205 MVP", ready: true, started: [true],
                  text: "1.0.205 MVP", button: "Reboot", progress: false },
                { tag: "installed, offer withdrawn", offer: "Software is up to date", ready: true, started: [],
                  text: "Software is up to date", button: "Reboot", progress: false },
                { tag: "offer of the running version", offer: "1.0.198 MVP", ready: false, started: [],
                  text: "Software is up to date", button: false, progress: false }
            ]
        }

        function test_update_row(data) {
            tabletAdapter.newSoftwareVersion = { version: data.offer }
            openPage()
            for (var i = 0; i < data.started.length; ++i)
                tabletAdapter.newVerDownloadStarted(data.started[i])
            tabletAdapter.newVersionReady = data.ready
            compare(part("offeredVersion").text, data.text)
            var button = part("updateButton")
            compare(button.visible, data.button !== false)
            if (data.button !== false)
                compare(button.text, data.button)
            compare(part("updateProgress").visible, data.progress)
        }

        // The updater reports percent.
        function test_progress_is_a_percentage_data() {
            return [
                { tag: "start", progress: 0, text: "0 %", fraction: 0 },
                { tag: "half a percent up", progress: 42.5, text: "43 %", fraction: 0.425 },
                { tag: "done", progress: 100, text: "100 %", fraction: 1 }
            ]
        }

        function test_progress_is_a_percentage(data) {
            tabletAdapter.newSoftwareVersion = { version: "1.0.205 MVP" }
            openPage()
            tabletAdapter.newVerDownloadStarted(true)
            tabletAdapter.updateProgress = data.progress
            compare(part("updateProgressText").text, data.text)
            var bar = part("updateProgressBar")
            compare(bar.width, 300)
            fuzzyCompare(bar.children[0].width, 300 * data.fraction, 0.01)
            if (data.progress === 42.5)
                harness.saveScreenshot(shell.window, "generalsettingspage-progress")
        }

        function test_update_now_data() {
            return [
                { tag: "online", answer: true, message: false },
                { tag: "offline", answer: false, message: true }
            ]
        }

        function test_update_now(data) {
            tabletAdapter.newSoftwareVersion = { version: "1.0.205 MVP" }
            tabletAdapter.setAnswer("updateSoftwareManually", data.answer)
            openPage()
            Pen.tap(part("updateButton"))
            compare(PageTest.pageCalls(tabletAdapter), ["interruptIdle", "updateSoftwareManually"])
            compare(bubble.visible, data.message)
            if (data.message) {
                compare(harness.find(bubble, "bubbleBody").text,
                        "The Internet connection appears to be offline, please try again later.")
                verify(shell.windowProperties.singleButton)
                verify(shell.windowProperties.centerMiddle)
            }
            // Nothing changes on the page until the updater answers.
            verify(part("updateButton").visible)
            verify(!part("updateProgress").visible)
        }

        function test_reboot_restarts_the_device() {
            tabletAdapter.newSoftwareVersion = { version: "1.0.205 MVP" }
            tabletAdapter.newVersionReady = true
            openPage()
            Pen.tap(part("updateButton"))
            compare(PageTest.pageCalls(tabletAdapter), ["interruptIdle", "restartDevSig"])
        }

        function test_restart_and_power_off_data() {
            return [
                { tag: "restart", button: "restartButton", question: "Do you want to restart device?", call: "restartDevSig" },
                { tag: "power off", button: "powerOffButton", question: "Do you want to shutdown device?", call: "shutdownDevice" }
            ]
        }

        function test_restart_and_power_off(data) {
            openPage()
            var popup = part("confirmPopup")
            var actions = ["restartDevSig", "shutdownDevice"]

            Pen.tap(part(data.button))
            verify(popup.visible)
            compare(harness.find(popup, "popupBody").text, data.question)
            Pen.tap(harness.find(popup, "popup_no_dButton"))
            verify(!popup.visible)
            for (var i = 0; i < actions.length; ++i)
                compare(tabletAdapter.callCount(actions[i]), 0)

            Pen.tap(part(data.button))
            Pen.tap(harness.find(popup, "popup_yes_dButton"))
            verify(!popup.visible)
            for (i = 0; i < actions.length; ++i)
                compare(tabletAdapter.callCount(actions[i]), actions[i] === data.call ? 1 : 0, actions[i])
        }

        function test_auto_update_switch() {
            tabletAdapter.autoUpdate = 1
            openPage()
            var toggle = part("autoUpdateSwitch")
            verify(toggle.active)
            Pen.tap(toggle)
            compare(tabletAdapter.callArgs("autoUpdateChanged"), [false])
            tabletAdapter.autoUpdate = 0
            verify(!toggle.active)
            Pen.tap(toggle)
            compare(tabletAdapter.callArgs("autoUpdateChanged"), [true])
        }

        function test_back_arrow_returns_to_the_list() {
            openPage()
            Pen.tap(part("generalSettingsBack"))
            verify(!settingsPage.supportPageLoaded)
            compare(harness.find(settingsPage, "supportPageLoader").source.toString(), "")
            verify(harness.find(settingsPage, "settingsEntries").visible)
        }
    }
}
