import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0

// Text fields inside the shell: focus, keyboard, the icon at the right, plain labels.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "TextField"
        when: windowShown

        property var page: null

        function keyboard() {
            return harness.find(shell.window, "yomokeyboard")
        }

        function init() {
            tabletAdapter.reset()
            shell.start()
            page = shell.showPage(Qt.resolvedUrl("data/TextFieldPage.qml"))
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function test_tap_focuses_and_shows_the_keyboard() {
            verify(!keyboard().visible)
            Pen.tap(page.plain)
            verify(page.plain.activeFocus)
            verify(keyboard().visible)
            compare(page.plain.objectName, "plainField")
            // A lock hides the keyboard.
            tabletAdapter.screenLocked = true
            verify(!keyboard().visible)
        }

        function test_label_shows_while_empty_as_plain_text() {
            var label = harness.find(page.plain, "textFieldLabel")
            verify(label.visible)
            compare(label.text, "<b>User</b>")
            compare(label.textFormat, Text.PlainText)
            page.plain.text = "ann"
            verify(!label.visible)
        }

        function test_eye_icon_toggles_the_password() {
            compare(page.secret.echoMode, TextInput.Password)
            Pen.tap(harness.find(page.secret, "textFieldIcon"))
            compare(page.secret.echoMode, TextInput.Normal)
            compare(tabletAdapter.callCount("interruptIdle"), 1)
            verify(!page.secret.activeFocus)
        }

        function test_icon_is_off_while_the_keyboard_is_up_or_read_only() {
            Pen.tap(page.secret)
            verify(keyboard().visible)
            shell.windowProperties.setYomoKeyboardVisible(false)
            page.secret.editable = false
            Pen.tap(harness.find(page.secret, "textFieldIcon"))
            compare(page.secret.echoMode, TextInput.Password)
        }

        function test_close_icon_clears_the_text() {
            page.search.text = "Brown"
            Pen.tap(harness.find(page.search, "textFieldIcon"))
            compare(page.search.text, "")
            compare(tabletAdapter.callCount("interruptIdle"), 0)
        }

        function test_keys_reach_the_focused_field() {
            Pen.tap(page.plain)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(page.plain.text, "ab")
        }
    }
}
