import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "items.js" as Items

// The forgotten-password dialog on the login page: contact, one-time code, new password, with
// every message the user sees, and the facade's answers taken only while the dialog is shown.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost { id: shell }

    TestCase {
        name: "ForgetPasswordDialog"
        when: windowShown

        property Item page: null
        property Item dialog: null

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            shell.start()
            tabletAdapter.lastInternetDown = "Internet is Connected"
            page = shell.showPage("qrc:/pages/LoginPage.qml")
            dialog = harness.find(page, "forgetPasswordDialog")
            Pen.tap(harness.find(page, "clickHere"))
            verify(dialog.visible)
        }

        function cleanup() {
            shell.stop()
            page = null
            dialog = null
        }

        function item(name) {
            var found = Items.find(dialog, name)
            verify(found, name)
            return found
        }

        function popup() {
            return item("forgotMessagePopup")
        }

        function closePopup() {
            Pen.tap(harness.find(popup(), "popupCloseButton"))
            verify(!popup().visible)
        }

        // Types text into the dialog's field (the keyboard would) and presses its button.
        function submit(text, confirm) {
            item("forgotInputField").text = text
            if (confirm !== undefined)
                item("forgotConfirmField").text = confirm
            Pen.tap(item("forgotButton"))
            verify(popup().visible)
            return popup().popupBody
        }

        function toStep1() {
            compare(submit("ann@example.org"), "Requesting OTP...")
            closePopup()
            tabletAdapter.otpSendingSuccess(true, "OTP sent")
            compare(dialog.forgotIndex, 1)
            closePopup()
        }

        function toStep2() {
            toStep1()
            compare(submit("123456"), "Checking OTP validity...")
            closePopup()
            tabletAdapter.otpIsValid(true, "Code accepted")
            compare(dialog.forgotIndex, 2)
            closePopup()
        }

        function test_step0_asks_for_the_contact() {
            compare(item("forgotHeading").text, "Please enter your Email/Phone number/Username")
            compare(item("forgotButton").text, "Next")
            verify(!item("forgotInputField").password)
            compare(submit(""), "Please enter correct conatct info")
            compare(tabletAdapter.callCount("forgotUserPassword"), 0)
            closePopup()
            compare(submit("ann@example.org"), "Requesting OTP...")
            compare(tabletAdapter.callArgs("forgotUserPassword"), ["ann@example.org"])
            closePopup()
            tabletAdapter.otpSendingSuccess(false, "No <b>such</b> user")
            compare(popup().popupBody, "No <b>such</b> user")
            compare(harness.find(popup(), "popupBody").textFormat, Text.PlainText)
            compare(dialog.forgotIndex, 0)
            closePopup()
            tabletAdapter.otpSendingSuccess(true, "OTP sent")
            compare(popup().popupBody, "OTP sent")
            compare(dialog.forgotIndex, 1)
            compare(item("forgotInputField").text, "")
        }

        function test_step1_checks_the_code() {
            toStep1()
            compare(item("forgotHeading").text,
                    "We have sent an OTP to your registered Mobile Number/Email.\nPlease enter to proceed")
            compare(item("forgotButton").text, "Submit")
            compare(submit("12345"), "Please enter valid OTP")
            compare(tabletAdapter.callCount("checkOTP"), 0)
            closePopup()
            compare(submit("123456"), "Checking OTP validity...")
            compare(tabletAdapter.callArgs("checkOTP"), ["123456"])
            closePopup()
            tabletAdapter.otpIsValid(false, "Wrong code")
            compare(popup().popupBody, "Wrong code")
            compare(dialog.forgotIndex, 1)
            compare(item("forgotInputField").text, "")
            closePopup()
            tabletAdapter.otpIsValid(true, "Code accepted")
            compare(popup().popupBody, "Code accepted\nEnter new password")
            compare(dialog.forgotIndex, 2)
            verify(item("forgotInputField").password)
        }

        // The code is typed into a hidden field of at most six characters behind six markers.
        function test_code_markers() {
            toStep1()
            var field = item("forgotInputField")
            field.text = "1234567"
            compare(field.text, "123456")
            field.text = "123"
            compare(item("otpMarker2").color, "#ffffff")
            compare(item("otpMarker3").color, "#000000")
            compare(item("otpShowHide").text, "Show")
            Pen.tap(item("otpShowHide"))
            compare(item("otpShowHide").text, "Hide")
            compare(item("otpMarker2").color, "#000000")
        }

        function test_step2_data() {
            return [
                { tag: "both empty", password: "", confirm: "", rule: true, message: "Please enter valid password." },
                { tag: "confirmation empty", password: "Abcdefg1", confirm: "", rule: true, message: "Please enter valid password." },
                { tag: "not matching", password: "Abcdefg1", confirm: "Abcdefg2", rule: true, message: "Passwords entered are not matching." },
                { tag: "rule not met", password: "abcdefgh", confirm: "abcdefgh", rule: false, message: "Password Criteria doesn't match, please enter again." },
                { tag: "accepted", password: "Abcdefg1", confirm: "Abcdefg1", rule: true, message: "Resetting password..." }
            ]
        }

        function test_step2(data) {
            toStep2()
            compare(item("forgotInputField").label, "Enter New Password")
            compare(item("forgotConfirmField").label, "Confirm Password Password")
            compare(item("passwordRuleText").text,
                    "*Password must have at least 8 characters and a number, upper and a lower case character")
            tabletAdapter.setAnswer("checkInfoValidity", function(text, type) { return type === 3 && data.rule })
            compare(submit(data.password, data.confirm), data.message)
            var sent = data.message === "Resetting password..."
            compare(tabletAdapter.callCount("resetPassword"), sent ? 1 : 0)
            if (sent)
                compare(tabletAdapter.callArgs("resetPassword"), [data.password])
        }

        function test_failed_reset_stays_open() {
            toStep2()
            tabletAdapter.setAnswer("checkInfoValidity", true)
            submit("Abcdefg1", "Abcdefg1")
            closePopup()
            tabletAdapter.passResetSuccess(false, "Reset failed")
            compare(popup().popupBody, "Reset failed")
            closePopup()
            verify(dialog.visible)
            compare(dialog.forgotIndex, 2)
        }

        function test_successful_reset_closes_with_its_message() {
            toStep2()
            tabletAdapter.setAnswer("checkInfoValidity", true)
            submit("Abcdefg1", "Abcdefg1")
            closePopup()
            tabletAdapter.passResetSuccess(true, "Password changed")
            compare(popup().popupBody, "Password changed")
            verify(dialog.visible)
            closePopup()
            verify(!dialog.visible)
            verify(!page.forgetPasswordMode)
        }

        // Answers that arrive after the dialog was closed change nothing.
        function test_answers_count_only_while_shown() {
            submit("ann@example.org")
            closePopup()
            Pen.tap(item("forgotCloseIcon"))
            verify(!dialog.visible)
            verify(tabletAdapter.callNames().indexOf("interruptIdle") >= 0)
            tabletAdapter.otpSendingSuccess(true, "OTP sent")
            tabletAdapter.otpIsValid(true, "Code accepted")
            tabletAdapter.passResetSuccess(true, "Password changed")
            compare(dialog.forgotIndex, 0)
            verify(!popup().visible)
        }

        function test_reopening_starts_again() {
            toStep1()
            item("forgotInputField").text = "12"
            Pen.tap(item("otpShowHide"))
            Pen.tap(item("forgotCloseIcon"))
            Pen.tap(harness.find(page, "clickHere"))
            verify(dialog.visible)
            compare(dialog.forgotIndex, 0)
            compare(item("forgotInputField").text, "")
            verify(!item("forgotInputField").password)
            verify(dialog.hidePass)
            verify(!dialog.resetSuccess)
        }

        // While the dialog is open, taps on the page's back arrow and the frame's settings icon
        // do nothing; once it is closed they work again.
        function test_taps_beside_the_dialog_data() {
            return [
                { tag: "back arrow", name: "backArrow" },
                { tag: "settings icon", name: "frameSettingsIcon" }
            ]
        }

        function test_taps_beside_the_dialog(data) {
            var target = harness.find(page, data.name)
            verify(target.visible)
            tabletAdapter.clearCalls()
            Pen.tap(target)
            mouseClick(target)
            verify(dialog.visible)
            compare(tabletAdapter.callCount("appBackFromLoginToConfig"), 0)
            verify(!page.supportPageLoaded)
            compare(harness.find(page, "frameSupportLoader").source.toString(), "")

            Pen.tap(item("forgotCloseIcon"))
            verify(!dialog.visible)
            Pen.tap(target)
            compare(tabletAdapter.callCount("appBackFromLoginToConfig"), data.name === "backArrow" ? 1 : 0)
            compare(page.supportPageLoaded, data.name === "frameSettingsIcon")
        }

        function test_screenshot() {
            toStep2()
            item("forgotInputField").text = "Abcdefg1"
            compare(harness.saveScreenshot(shell.window, "forgot_password_new").length > 0, true)
        }

        function test_screenshot_code() {
            toStep1()
            item("forgotInputField").text = "1234"
            compare(harness.saveScreenshot(shell.window, "forgot_password_code").length > 0, true)
        }
    }
}
