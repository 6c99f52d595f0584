import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "items.js" as Items

// The lock page in the shell's lock layer: the PIN pad, the corner buttons with their
// confirmations after failed attempts, and the sleep screen over it.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost { id: shell }

    TestCase {
        name: "LockPage"
        when: windowShown

        property Item page: null
        property var settings: ({})

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            settings = { MACHINE_NO: "M-17", USER_NAME: "Ann Lee", STORE_NAME: "Maple", FACILITY_NAME: "Birch House", UNIT_NAME: "East" }
            tabletAdapter.setAnswer("getSettingsvalue", function(key) {
                return settings[key] !== undefined ? settings[key] : ""
            })
            shell.start()
            page = harness.find(shell.window, "lockLoader").item
            tabletAdapter.screenLocked = true
            verify(page.visible)
        }

        function cleanup() {
            shell.stop()
            page = null
        }

        function item(name) {
            var found = Items.find(page, name)
            verify(found, name)
            return found
        }

        function key(label) {
            return item(label === "\u2190" ? "pinKeyBack" : "pinKey" + label)
        }

        function enter(digits) {
            for (var i = 0; i < digits.length; ++i)
                Pen.tap(key(digits.charAt(i)))
        }

        function filledMarkers() {
            var filled = 0
            for (var i = 0; i < 4; ++i) {
                if (item("pinMarker" + i).color == "#ffffff")
                    ++filled
            }
            return filled
        }

        function confirmPopup() {
            return item("lockConfirmPopup")
        }

        function answer(yes) {
            Pen.tap(harness.find(confirmPopup(), yes ? "popup_yes_dButton" : "popup_no_dButton"))
            verify(!confirmPopup().visible)
        }

        function test_fourth_digit_unlocks_at_once() {
            enter("123")
            compare(filledMarkers(), 3)
            compare(tabletAdapter.callCount("unlockScreen"), 0)
            enter("4")
            compare(tabletAdapter.callCount("unlockScreen"), 1)
            compare(tabletAdapter.callArgs("unlockScreen"), ["1234"])
            compare(filledMarkers(), 0)
            compare(page.enteredCharsCount, 0)
        }

        function test_back_key_removes_the_last_digit() {
            enter("12\u2190\u2190\u21905")
            compare(page.passcode, "5")
            enter("678")
            compare(tabletAdapter.callArgs("unlockScreen"), ["5678"])
            verify(!key("").visible)
        }

        function test_show_and_hide_the_digits() {
            enter("90")
            var link = item("pinShowHide")
            compare(link.text, "Show")
            verify(link.font.underline)
            Pen.tap(link)
            compare(link.text, "Hide")
            compare(filledMarkers(), 0)
            Pen.tap(link)
            compare(link.text, "Show")
            compare(filledMarkers(), 2)
        }

        function test_texts_read_from_the_settings() {
            compare(item("lockMachineNo").text, "Machine No. M-17")
            compare(item("lockUserButton").text, "Ann Lee")
            compare(item("lockPlaceText").text, "Maple - Birch House - East")
            // Read again each time the page is shown.
            tabletAdapter.screenLocked = false
            settings = { USER_NAME: "Bo Ray" }
            tabletAdapter.screenLocked = true
            compare(item("lockMachineNo").text, "Machine No. N/A")
            compare(item("lockUserButton").text, "Bo Ray")
            compare(item("lockPlaceText").text, "N/A - N/A - N/A")
        }

        // The restart is offered until the third failure; from then on the user button reads
        // "Reset" and offers the wipe.
        function test_corner_buttons_data() {
            var wipe = "Proceeding with this option will Erase all the data from the device & factory reset the device, please contact support before proceeding.\n\nDo you still want to continue?"
            return [
                { tag: "no failure", attempts: 0, restart: true, label: "Ann Lee", question: "Do you want to switch to a different user?", call: "changeUser" },
                { tag: "one failure", attempts: 1, restart: true, label: "Ann Lee", question: "Do you want to switch to a different user?", call: "changeUser" },
                { tag: "two failures", attempts: 2, restart: true, label: "Ann Lee", question: "Do you want to switch to a different user?", call: "changeUser" },
                { tag: "three failures", attempts: 3, restart: false, label: "Reset", question: wipe, call: "eraseAllData" },
                { tag: "five failures", attempts: 5, restart: false, label: "Reset", question: wipe, call: "eraseAllData" }
            ]
        }

        function test_corner_buttons(data) {
            tabletAdapter.unlockAttempts = data.attempts
            compare(item("lockRestartButton").visible, data.restart)
            var user = item("lockUserButton")
            compare(user.text, data.label)
            tabletAdapter.clearCalls()
            Pen.tap(user)
            compare(tabletAdapter.callCount("interruptIdle"), 1)
            verify(confirmPopup().visible)
            compare(confirmPopup().popupBody, data.question)
            answer(false)
            compare(tabletAdapter.callCount(data.call), 0)
            Pen.tap(user)
            answer(true)
            compare(tabletAdapter.callCount(data.call), 1)
            compare(tabletAdapter.callCount(data.call === "changeUser" ? "eraseAllData" : "changeUser"), 0)
        }

        function test_restart_asks_first() {
            Pen.tap(item("lockRestartButton"))
            compare(confirmPopup().popupBody, "Do you want to restart device?")
            answer(true)
            compare(tabletAdapter.callCount("restartDevSig"), 1)
        }

        // The wipe names the orders that would be lost with it.
        function test_wipe_names_unsent_orders_data() {
            return [
                { tag: "one", prescriptions: 1, admissions: 0, line: "1 order has not been sent yet and will be lost." },
                { tag: "several", prescriptions: 2, admissions: 3, line: "5 orders have not been sent yet and will be lost." }
            ]
        }

        function test_wipe_names_unsent_orders(data) {
            tabletAdapter.unlockAttempts = 3
            tabletAdapter.pendingPrescriptionCount = data.prescriptions
            tabletAdapter.pendingAdmissionCount = data.admissions
            Pen.tap(item("lockUserButton"))
            compare(confirmPopup().popupBody,
                    "Proceeding with this option will Erase all the data from the device & factory reset the device, please contact support before proceeding.\n"
                    + data.line + "\n\nDo you still want to continue?")
        }

        function test_open_confirmation_blocks_the_pad() {
            Pen.tap(item("lockUserButton"))
            enter("1234")
            Pen.tap(item("pinShowHide"))
            compare(tabletAdapter.callCount("unlockScreen"), 0)
            compare(page.passcode, "")
            verify(page.hidePass)
            answer(false)
            enter("1")
            compare(page.passcode, "1")
        }

        // While the facade's wait runs, the page says how long and its pad takes nothing; a digit
        // typed before the wait began is dropped.
        function test_wait_blocks_the_pad() {
            enter("12")
            tabletAdapter.unlockWaitSeconds = 45
            compare(item("lockEnterText").text, "Try again in 45 seconds")
            compare(item("lockEnterText").textFormat, Text.PlainText)
            compare(page.passcode, "")
            enter("1234")
            compare(page.passcode, "")
            compare(tabletAdapter.callCount("unlockScreen"), 0)
            tabletAdapter.unlockWaitSeconds = 0
            compare(item("lockEnterText").text, "Enter passcode")
            enter("1234")
            compare(tabletAdapter.callCount("unlockScreen"), 1)
        }

        function test_warnings_data() {
            return [
                { tag: "no failure, charged", attempts: 0, battery: 80, support: false, battery_text: false },
                { tag: "failure, low battery", attempts: 1, battery: 15, support: true, battery_text: true },
                { tag: "battery just above", attempts: 0, battery: 16, support: false, battery_text: false }
            ]
        }

        function test_warnings(data) {
            tabletAdapter.unlockAttempts = data.attempts
            tabletAdapter.batteryPercentage = data.battery
            tabletAdapter.supportMessage = "There are 2 attemts left to lock down device,\nplease remember correct PIN or ask your manager to unlock."
            compare(item("lockSupportMessage").visible, data.support)
            compare(item("lockSupportMessage").textFormat, Text.PlainText)
            compare(item("lockBatteryText").visible, data.battery_text)
            compare(item("lockBatteryText").text, "Your Device Battery is Low, Please Connect the Charger.")
        }

        function test_screenshot() {
            enter("12")
            compare(harness.saveScreenshot(shell.window, "lock_page").length > 0, true)
            tabletAdapter.unlockAttempts = 3
            tabletAdapter.supportMessage = "Your device is locked, please contact your manager or call support center.\nPhone : 555-0100\nEmail : help@example.org\nMachine No : M-17"
            compare(harness.saveScreenshot(shell.window, "lock_page_locked_down").length > 0, true)
            tabletAdapter.pendingPrescriptionCount = 2
            Pen.tap(item("lockUserButton"))
            compare(harness.saveScreenshot(shell.window, "lock_page_wipe").length > 0, true)
        }
    }

    TestCase {
        name: "SleepScreen"
        when: windowShown

        property Item screen: null

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            shell.start()
            screen = harness.find(harness.find(shell.window, "lockLoader").item, "ScreenDoubleLock")
            tabletAdapter.screenLocked = true
            tabletAdapter.screenDoubleLock = true
            verify(screen.visible)
        }

        function cleanup() {
            shell.stop()
            screen = null
        }

        function tick() {
            tabletAdapter.currentDateTimeChanged()
        }

        // After a wake: two ticks to the network check, one more to tell the server.
        function test_wake_count() {
            tabletAdapter.deviceSleeping = 1
            tick()
            compare(tabletAdapter.deviceSleeping, 2)
            compare(tabletAdapter.callCount("updateNetworkStatus"), 0)
            tick()
            compare(tabletAdapter.deviceSleeping, 3)
            compare(tabletAdapter.callCount("updateNetworkStatus"), 1)
            compare(tabletAdapter.callCount("setDeviceActiveThenNotifyServer"), 0)
            tick()
            compare(tabletAdapter.deviceSleeping, -1)
            compare(tabletAdapter.callCount("setDeviceActiveThenNotifyServer"), 1)
            compare(tabletAdapter.callArgs("setDeviceActiveThenNotifyServer"), [true])
            tick()
            compare(tabletAdapter.deviceSleeping, -1)
            compare(tabletAdapter.callCount("updateNetworkStatus"), 1)
            compare(tabletAdapter.callCount("setDeviceActiveThenNotifyServer"), 1)
        }

        function test_no_count_while_hidden() {
            tabletAdapter.deviceSleeping = 1
            tabletAdapter.screenDoubleLock = false
            tick()
            compare(tabletAdapter.deviceSleeping, 1)
        }

        function test_texts_data() {
            return [
                { tag: "awake", sleeping: -1, battery: 80, shown: false, text: "Your device is in sleep mode, click on power button to resume" },
                { tag: "sleeping", sleeping: 1, battery: 80, shown: true, text: "Your device is in sleep mode, click on power button to resume" },
                { tag: "awake, low battery", sleeping: -1, battery: 15, shown: true, text: "Your Device Battery is Low, Please Connect the Charger" },
                { tag: "sleeping, low battery", sleeping: 2, battery: 14, shown: true, text: "Your Device Battery is Low, Please Connect the Charger" }
            ]
        }

        function test_texts(data) {
            tabletAdapter.deviceSleeping = data.sleeping
            tabletAdapter.batteryPercentage = data.battery
            var text = harness.find(screen, "sleepText")
            compare(text.visible, data.shown)
            compare(text.text, data.text)
            verify(!harness.find(screen, "frameSettingsIcon").visible)
        }

        // A tap opens the PIN pad again only once the device has finished waking.
        function test_tap_data() {
            return [
                { tag: "counting after a wake", sleeping: 2, released: false },
                { tag: "asleep", sleeping: 1, released: false },
                { tag: "awake", sleeping: -1, released: true },
                { tag: "woken, not yet counted", sleeping: 0, released: true }
            ]
        }

        function test_tap(data) {
            tabletAdapter.deviceSleeping = data.sleeping
            Pen.tapAt(700, 1200)
            compare(tabletAdapter.callCount("releaseScreenDoubleLock"), data.released ? 1 : 0)
            compare(tabletAdapter.callCount("interruptIdle"), data.released ? 1 : 0)
            // The pad behind never hears the tap.
            compare(tabletAdapter.callCount("unlockScreen"), 0)
        }

        function test_images_let_go_while_hidden() {
            var slogan = harness.find(screen, "sloganImage")
            compare(slogan.source.toString(), "qrc:/Resources/icons/slogan.svg")
            tabletAdapter.screenDoubleLock = false
            compare(slogan.source.toString(), "")
        }

        function test_screenshot() {
            tabletAdapter.deviceSleeping = 1
            compare(harness.saveScreenshot(shell.window, "sleep_screen").length > 0, true)
        }
    }
}
