import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0

// The shell's battery rule, blocking area, restart announcements, date helpers, message bubble
// and editor switches.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    SignalSpy {
        id: forceCloseSpy
        signalName: "forceCloseOpenedPrescriptionOrAdmission"
    }

    SignalSpy {
        id: releaseSpy
        signalName: "releaseBlockArea"
    }

    TestCase {
        name: "ShellRules"
        when: windowShown

        property Item window: shell.window

        function find(name) {
            return harness.find(shell.window, name)
        }

        function lockPage() {
            return find("lockLoader").item
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            shell.start()
            forceCloseSpy.target = shell.window
            releaseSpy.target = shell.window
            forceCloseSpy.clear()
            releaseSpy.clear()
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        // The editors load their form and ink images, which these tests do not have: only those
        // warnings are expected.
        function takeMissingImageWarnings() {
            compare(harness.takeQmlWarnings().filter(function(warning) {
                return warning.indexOf("QML Image: Cannot open") < 0
            }), [])
        }

        function test_battery_rule_data() {
            var warn20 = "Please wait until battery go above 20% to avoid data loss."
            var plug20 = "Please plug-in the device to charger soon to avoid data loss."
            var warn15 = "Please wait until battery go above 15% to continue using."
            var plug15 = "Please plug-in the device to charger to continue using."
            return [
                { tag: "21", level: 21, charging: false, shown: false },
                { tag: "20 discharging", level: 20, charging: false, shown: true, closable: true, message: plug20 },
                { tag: "20 charging", level: 20, charging: true, shown: true, closable: true, message: warn20 },
                { tag: "16 charging", level: 16, charging: true, shown: true, closable: true, message: warn20 },
                { tag: "15 discharging", level: 15, charging: false, shown: true, closable: false, message: plug15 },
                { tag: "15 charging", level: 15, charging: true, shown: true, closable: false, message: warn15 },
                { tag: "13 discharging", level: 13, charging: false, shown: true, closable: false, message: plug15 },
                { tag: "13, editor with ink", level: 13, charging: false, shown: true, closable: false, message: plug15,
                  editor: true },
                { tag: "21, editor with ink", level: 21, charging: false, shown: false, editor: true }
            ]
        }

        function test_battery_rule(data) {
            var warning = find("batteryWarning")
            if (data.editor) {
                shell.window.openedPrescriptionOrAdmission = true
                tabletAdapter.writingStarted = true
            }
            tabletAdapter.batteryCharging = data.charging
            tabletAdapter.batteryPercentage = data.level
            compare(warning.visible, data.shown)
            compare(find("batteryWarningCatcher").visible, data.shown)
            // The picture is read once the warning shows, not while it waits hidden.
            compare(find("batteryWarningPicture").status, data.shown ? Image.Ready : Image.Null)
            if (data.shown) {
                compare(warning.userCanClose, data.closable)
                compare(warning.warningMessage, data.message)
                compare(find("batteryWarningTitle").text, data.closable ? "Device battery is critically low."
                        : "Device battery is below 15%. You can't use the application now, it may cause data loss.")
            }
            compare(tabletAdapter.callCount("criticalBatteryReached"), 0)
            compare(forceCloseSpy.count, 0)
            verify(!find("lockLoader").visible)
        }

        // The rule runs again when charging starts or stops.
        function test_charging_change_updates_the_advice() {
            tabletAdapter.batteryPercentage = 18
            compare(find("batteryWarning").warningMessage, "Please plug-in the device to charger soon to avoid data loss.")
            tabletAdapter.batteryCharging = true
            compare(find("batteryWarning").warningMessage, "Please wait until battery go above 20% to avoid data loss.")
        }

        function test_closable_warning_closes() {
            tabletAdapter.batteryPercentage = 19
            var warning = find("batteryWarning")
            compare(find("batteryWarningPicture").status, Image.Ready)
            Pen.tap(find("batteryWarningClose"))
            verify(!warning.visible)
            verify(!find("batteryWarningCatcher").visible)
            // Read once, the picture stays for the next time.
            compare(find("batteryWarningPicture").status, Image.Ready)
        }

        function test_critical_battery_data() {
            return [
                { tag: "12, no editor", editor: false, ink: false, forced: 0 },
                { tag: "12, editor without ink", editor: true, ink: false, forced: 0 },
                { tag: "12, editor with ink", editor: true, ink: true, forced: 1 },
                { tag: "12, ink but no editor", editor: false, ink: true, forced: 0 }
            ]
        }

        // The open editor with ink sends its page, and the device is still asked to sleep.
        function test_critical_battery(data) {
            shell.showPage("qrc:/pages/configPage.qml")
            shell.window.openedPrescriptionOrAdmission = data.editor
            tabletAdapter.writingStarted = data.ink
            tabletAdapter.batteryPercentage = 12
            compare(forceCloseSpy.count, data.forced)
            compare(tabletAdapter.callCount("criticalBatteryReached"), 1)
            verify(!find("batteryWarning").userCanClose)
            verify(find("lockLoader").visible)
            compare(find("rootPageLoader").source.toString(), "")
            compare(lockPage().message, "is sleeping...")
            compare(harness.find(lockPage(), "restartingMessage").text, "is sleeping...")
            verify(!harness.find(lockPage(), "frameSettingsIcon").visible)
        }

        // Above the critical level again, the sleeping page is left through a restart.
        function test_recovery_from_critical_battery_restarts() {
            tabletAdapter.batteryPercentage = 10
            compare(tabletAdapter.callCount("restart"), 0)
            tabletAdapter.batteryCharging = true
            compare(tabletAdapter.callCount("restart"), 0)
            tabletAdapter.batteryPercentage = 13
            compare(tabletAdapter.callCount("restart"), 1)
            compare(tabletAdapter.callArgs("restart"), [0, "is restarting..."])
            tabletAdapter.batteryPercentage = 14
            compare(tabletAdapter.callCount("restart"), 1)
        }

        function test_restart_announcements_data() {
            return [
                { tag: "restart", message: "is restarting..." },
                { tag: "power off", message: "is shutting down..." },
                { tag: "server text", message: "<b>x</b>" }
            ]
        }

        function test_restart_announcements(data) {
            tabletAdapter.residentlistReady()
            tabletAdapter.deviceRestarting(data.message)
            compare(find("rootPageLoader").source.toString(), "")
            verify(find("lockLoader").visible)
            var text = harness.find(lockPage(), "restartingMessage")
            compare(text.text, data.message)
            compare(text.textFormat, Text.PlainText)
            verify(harness.find(lockPage(), "frameSettingsIcon").visible)
            // The layer stays up whatever the lock state.
            tabletAdapter.screenLocked = true
            tabletAdapter.screenLocked = false
            verify(find("lockLoader").visible)
        }

        function test_lock_layer_follows_the_lock() {
            var layer = find("lockLoader")
            verify(!layer.visible)
            tabletAdapter.screenLocked = true
            verify(layer.visible)
            compare(layer.item.objectName, "LockPage")
            verify(shell.windowProperties.masterPopupVisible)
        }

        function test_blocking_area_data() {
            return [
                { tag: "30 s", age: 30, released: false },
                { tag: "61 s", age: 61, released: true }
            ]
        }

        function test_blocking_area(data) {
            shell.showPage("qrc:/pages/configPage.qml")
            shell.window.blockingAreaEnabled = true
            var area = find("blockingArea")
            verify(area.visible)
            verify(Math.abs(shell.window.blockInterval - Date.now() / 1000) < 5)
            shell.window.blockInterval = Date.now() / 1000 - data.age
            tabletAdapter.clearCalls()
            Pen.tapAt(700, 300)
            compare(tabletAdapter.callCount("interruptIdle"), 1)
            compare(shell.window.blockingAreaEnabled, !data.released)
            compare(releaseSpy.count, data.released ? 1 : 0)
            if (data.released)
                verify(Math.abs(shell.window.blockInterval - Date.now() / 1000) < 5)
        }

        function test_date_helpers() {
            var w = shell.window
            compare(w.convertDMY2MDY("31/12/2021", "/", "/", 0, 1, 2), "12/31/2021")
            compare(w.convertDMY2MDY("31-12-2021", "-", ".", 0, 1, 2), "12.31.2021")
            compare(w.convertDMY2MDY(undefined, "/", "/", 0, 1, 2), "//")
            compare(w.convertDMYTime2MDYTime("2021-03-07 09:05:00", "/", 2, 1, 0), "03/07/2021 09:05:00")
            compare(w.convertDMYTime2MDYTime("", "/", 2, 1, 0), "DD/MM/YYYY HH:MM:SS")
            compare(w.getPixSize(37), 37)
            w.resetBlockInterval()
            verify(Math.abs(w.blockInterval - Date.now() / 1000) < 5)
        }

        // A message that arrives while a question is open can never run the question's action.
        function test_message_replaces_the_callbacks() {
            var props = shell.windowProperties
            var accepted = 0
            props.showMessage(false, "Are you sure?", true, true)
            props.acceptCallback = function() { accepted++ }
            props.button1Text = "Reset"
            props.showMessage(true, "Server says hello", false, true)
            compare(props.acceptCallback, null)
            compare(props.button1Text, "Yes")
            Pen.tap(find("bubbleSingleButton"))
            compare(accepted, 0)
            verify(!find("notificationBubble").visible)
        }

        function test_bubble_button_resets_before_its_callback() {
            var props = shell.windowProperties
            var seen = []
            props.centerMiddle = true
            props.showMessage(false, "First?", true, false)
            props.acceptCallback = function() {
                seen.push(props.hasEraseButton, props.centerMiddle, find("notificationBubble").visible)
                props.showMessage(true, "Second", false, true)
            }
            verify(shell.window.blockingAreaEnabled)
            compare(find("bubbleAcceptButton").text, "Erase")
            Pen.tap(find("bubbleAcceptButton"))
            compare(seen, [false, false, false])
            verify(find("notificationBubble").visible)
            compare(find("bubbleBody").text, "Second")
        }

        function test_reject_runs_the_reject_callback() {
            var props = shell.windowProperties
            var calls = []
            props.showMessage(false, "Leave?", false, true)
            props.acceptCallback = function() { calls.push("accept") }
            props.rejectCallback = function() { calls.push("reject") }
            mouseClick(find("bubbleRejectButton"))
            compare(calls, ["reject"])
            verify(!shell.window.blockingAreaEnabled)
        }

        function test_release_of_the_blocking_area_resets_the_bubble() {
            var props = shell.windowProperties
            props.showMessage(false, "Waiting", false, true)
            props.acceptCallback = function() {}
            shell.window.releaseBlockArea()
            verify(!find("notificationBubble").visible)
            compare(props.acceptCallback, null)
        }

        function test_prescription_editor_switch_data() {
            return [
                { tag: "new, blank form", isNew: true, version: "", edit: true, locked: false, ink: true },
                { tag: "server page of another form", isNew: false, version: "PT9", edit: true, locked: true, ink: false },
                { tag: "read only", isNew: false, version: "", edit: false, locked: false, ink: false }
            ]
        }

        function test_prescription_editor_switch(data) {
            var props = shell.windowProperties
            var editor = find("prescriptionEditor")
            tabletAdapter.facilityBlankPaperVersionCode = "PT1"
            tabletAdapter.setAnswer("getBlankPaperPath", "forms/Prescription/blank.png")
            tabletAdapter.setAnswer("getLocalRender", true)
            tabletAdapter.setAnswer("getCurrentTimeStamp", "2021-03-07 09:05:00")
            props.selectedPaperTypeVersionCode = data.version
            props.enablePrescriptionEdit = data.edit
            props.selectedPaperBackgroundSource = data.isNew ? "" : "file:///forms/Prescription/PT9.png"
            shell.window.loadingIndicatorVisible = true
            props.switchPresciptionEditor(data.isNew, true, "", true, 7)
            verify(editor.visible)
            verify(!find("rootPageLoader").visible)
            compare(editor.pageLocked, data.locked)
            compare(editor.writingEnabled, data.edit)
            compare(tabletView.inkEnabled, data.ink)
            compare(editor.totalPrescriptions, 7)
            verify(editor.modelTypeBinder)
            compare(editor.imageSource, data.isNew ? "file:///" + applicationDirPath + "forms/Prescription/blank.png"
                                                   : "file:///forms/Prescription/PT9.png")
            if (data.isNew)
                compare(props.selectedPageLastUpdate, "2021-03-07 09:05:00")
            else
                verify(editor.localRender)
            verify(!shell.window.loadingIndicatorVisible)

            props.switchPresciptionEditor(false, false, "file:///x.png")
            verify(!editor.visible)
            verify(!tabletView.inkEnabled)
            verify(!editor.localRender)
            verify(find("rootPageLoader").visible)
            takeMissingImageWarnings()
        }

        function test_new_admission_opens_after_the_first_page_is_rendered() {
            var props = shell.windowProperties
            tabletAdapter.accessRoles = { "NEWADMISSION": "X" }
            props.bookPagesData = [{ "page": 1 }]
            props.createNewAdmission()
            verify(shell.window.loadingIndicatorVisible)
            compare(props.bookPagesData, [])
            var names = tabletAdapter.callNames()
            compare(names.slice(names.indexOf("interruptIdle")),
                    ["interruptIdle", "addNewAdmissionPage", "admissionBookNavigate"])
            compare(tabletAdapter.callArgs("admissionBookNavigate"), [0, 0, true])
            tabletAdapter.admissionBookRendered(0)
            var editor = find("admissionEditor")
            verify(editor.visible)
            verify(editor.writingEnabled)
            verify(tabletView.inkEnabled)
            verify(!shell.window.loadingIndicatorVisible)
            editor.exit()
            verify(!editor.visible)
            verify(!tabletView.inkEnabled)
            takeMissingImageWarnings()
        }

        function test_keyboard_dismiss_area_ends_at_the_keyboard() {
            var props = shell.windowProperties
            props.setYomoKeyboardVisible(true)
            var keyboard = find("yomokeyboard")
            var area = find("keyboardDismissArea")
            verify(area.visible)
            compare(area.y + area.height, keyboard.y)
            verify(props.masterPopupVisible)
            Pen.tapAt(700, keyboard.y + 5)
            verify(keyboard.visible)
            Pen.tapAt(700, keyboard.y - 5)
            verify(!keyboard.visible)
            verify(!area.visible)
        }
    }
}
