import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "items.js" as Items

// The login page: the back arrow, the user choice, the submit rules and the facade's answers.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost { id: shell }

    TestCase {
        id: loginTest
        name: "LoginPage"
        when: windowShown

        property Item page: null

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            shell.start()
        }

        function cleanup() {
            shell.stop()
            page = null
        }

        function openPage(settings) {
            tabletAdapter.setAnswer("getSettingsvalue", function(key) {
                return settings && settings[key] !== undefined ? settings[key] : ""
            })
            tabletAdapter.users = ["Ann Lee", "Bo Ray"]
            page = shell.showPage("qrc:/pages/LoginPage.qml")
            return page
        }

        function item(name) {
            var found = Items.find(page, name)
            verify(found, name)
            return found
        }

        function popup() {
            return item("loginMessagePopup")
        }

        function bubble() {
            return harness.find(shell.window, "notificationBubble")
        }

        function chooseUser(index) {
            Items.pick(loginTest, Pen, item("userList"), index)
        }

        function test_back_arrow_data() {
            return [
                { tag: "first login", settings: {}, shown: true },
                { tag: "after logout", settings: { LOGOUT: "1" }, shown: false },
                { tag: "after switching user", settings: { SWITCH_USER: "1" }, shown: false },
                { tag: "markers cleared", settings: { LOGOUT: "0", SWITCH_USER: "" }, shown: true }
            ]
        }

        function test_back_arrow(data) {
            openPage(data.settings)
            var arrow = item("backArrow")
            compare(arrow.visible, data.shown)
            Pen.tap(arrow)
            compare(tabletAdapter.callCount("appBackFromLoginToConfig"), data.shown ? 1 : 0)
        }

        function test_nothing_to_submit_without_a_user() {
            openPage()
            compare(item("userList").displayText, "User")
            verify(!item("passwordField").enabled)
            verify(!item("submitButton").enabled)
            Pen.tap(item("submitButton"))
            compare(tabletAdapter.callCount("checkValidUser_api"), 0)
            chooseUser(1)
            verify(item("passwordField").enabled)
            verify(item("submitButton").enabled)
            verify(tabletAdapter.callNames().indexOf("interruptIdle") >= 0)
        }

        function test_submit_data() {
            return [
                { tag: "empty password", password: "", answer: true, message: "Password cannot be empty.", calls: 0, blocked: false },
                { tag: "entry checked", password: "Secret12", answer: true, message: "Please wait, validating password.", calls: 1, blocked: true },
                { tag: "entry refused", password: "wrong", answer: false, message: "The Username or Password you entered is wrong.", calls: 1, blocked: false }
            ]
        }

        function test_submit(data) {
            openPage()
            tabletAdapter.setAnswer("checkValidUser_api", data.answer)
            chooseUser(0)
            item("passwordField").text = data.password
            tabletAdapter.clearCalls()
            Pen.tap(item("submitButton"))
            var names = tabletAdapter.callNames()
            verify(names.indexOf("interruptIdle") >= 0)
            if (data.calls > 0)
                verify(names.indexOf("interruptIdle") < names.indexOf("checkValidUser_api"))
            verify(popup().visible)
            compare(popup().popupBody, data.message)
            compare(tabletAdapter.callCount("checkValidUser_api"), data.calls)
            if (data.calls > 0)
                compare(tabletAdapter.callArgs("checkValidUser_api"), ["Ann Lee", data.password])
            compare(shell.window.blockingAreaEnabled, data.blocked)
        }

        function test_closing_a_message_forgets_the_entry() {
            openPage()
            chooseUser(0)
            item("passwordField").text = "1234"
            tabletAdapter.setAnswer("checkValidUser_api", false)
            Pen.tap(item("submitButton"))
            Pen.tap(harness.find(popup(), "popupCloseButton"))
            verify(!popup().visible)
            compare(item("passwordField").text, "")
        }

        function test_server_answer_is_shown_as_plain_text() {
            openPage()
            chooseUser(0)
            item("passwordField").text = "Secret12"
            tabletAdapter.setAnswer("checkValidUser_api", true)
            Pen.tap(item("submitButton"))
            shell.window.loadingIndicatorVisible = true
            tabletAdapter.passwordValidationSuccess(false, "<b>Account</b> disabled")
            verify(!shell.window.loadingIndicatorVisible)
            verify(!shell.window.blockingAreaEnabled)
            compare(popup().popupBody, "<b>Account</b> disabled")
            compare(harness.find(popup(), "popupBody").textFormat, Text.PlainText)
        }

        // Offline, the facade logs the user in on the cached data and asks whether to go on.
        function test_login_without_data_opens_the_main_window_on_accept() {
            openPage()
            chooseUser(0)
            item("passwordField").text = "Secret12"
            tabletAdapter.setAnswer("checkValidUser_api", true)
            Pen.tap(item("submitButton"))
            tabletAdapter.notifyLoginWithoutData()
            verify(!popup().visible)
            verify(bubble().visible)
            compare(shell.windowProperties.text,
                    "There seems to be no internet connectivity, please refresh the pages once internet is back to get the updated data")
            verify(shell.windowProperties.singleButton)
            verify(shell.windowProperties.centerMiddle)
            compare(tabletAdapter.callCount("residentlistReady"), 0)
            Pen.tap(harness.find(bubble(), "bubbleSingleButton"))
            compare(tabletAdapter.callCount("residentlistReady"), 1)
            compare(harness.find(shell.window, "rootPageLoader").source.toString(), "qrc:/pages/AppWindow.qml")
        }

        function test_users_answers_data() {
            return [
                { tag: "accepted", api: true, server: true, priority: 4, shown: false },
                { tag: "no network", api: false, server: false, priority: 4, shown: true },
                { tag: "refused", api: true, server: false, priority: 4, shown: true },
                { tag: "refused in the background", api: true, server: false, priority: 3, shown: false }
            ]
        }

        function test_users_answers(data) {
            openPage()
            Pen.tap(item("usersRefreshIcon"))
            verify(shell.window.loadingIndicatorVisible)
            compare(tabletAdapter.callCount("getUsers_api"), 1)
            tabletAdapter.apiResponseReceived(data.api, data.server, "USERS", data.priority, "Users <i>unavailable</i>")
            verify(!shell.window.loadingIndicatorVisible)
            compare(bubble().visible, data.shown)
            if (data.shown)
                compare(shell.windowProperties.text, "Users <i>unavailable</i>")
        }

        function test_click_here_data() {
            return [
                { tag: "offline", internet: "2026-01-05 10:00:00", dialog: false },
                { tag: "online", internet: "Internet is Connected", dialog: true }
            ]
        }

        function test_click_here(data) {
            openPage()
            tabletAdapter.lastInternetDown = data.internet
            Pen.tap(item("clickHere"))
            compare(page.forgetPasswordMode, data.dialog)
            compare(item("forgetPasswordDialog").visible, data.dialog)
            compare(popup().visible, !data.dialog)
            if (!data.dialog)
                compare(popup().popupBody, "The Internet connection appears to be offline, please try again later.")
            // The choice of user and the entry make room for the dialog.
            compare(item("userList").visible, !data.dialog)
            compare(item("usersRefreshIcon").visible, !data.dialog)
            compare(item("passwordField").visible, !data.dialog)
            compare(item("forgotLine").visible, !data.dialog)
            if (data.dialog) {
                compare(item("forgetPasswordDialog").width, page.width - 400)
                compare(item("forgetPasswordDialog").height, 540)
            }
        }

        // While the keyboard is up a tap on "Submit" does nothing; Enter submits at once.
        function test_enter_submits_while_the_keyboard_covers_the_button() {
            openPage()
            chooseUser(1)
            tabletAdapter.setAnswer("checkValidUser_api", true)
            var field = item("passwordField")
            Pen.tap(field)
            verify(field.activeFocus)
            verify(shell.windowProperties.keyboardVisible)
            field.text = "Secret12"
            verify(!item("submitButton").clickable)
            // The tap only puts the keyboard away.
            Pen.tap(item("submitButton"))
            compare(tabletAdapter.callCount("checkValidUser_api"), 0)
            verify(!shell.windowProperties.keyboardVisible)
            field.forceActiveFocus()
            verify(shell.windowProperties.keyboardVisible)
            keyClick(Qt.Key_Enter)
            compare(tabletAdapter.callCount("checkValidUser_api"), 1)
            compare(tabletAdapter.callArgs("checkValidUser_api"), ["Bo Ray", "Secret12"])
            compare(popup().popupBody, "Please wait, validating password.")
            verify(!shell.windowProperties.keyboardVisible)
        }

        function test_screenshot() {
            openPage()
            chooseUser(0)
            item("passwordField").text = "Secret12"
            compare(harness.saveScreenshot(shell.window, "login_page").length > 0, true)
        }
    }
}
