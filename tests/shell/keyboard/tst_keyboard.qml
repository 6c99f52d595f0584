import QtQuick 2.9
import QtTest 1.2
import VardeonTest 1.0

Item {
    id: root
    width: 1404
    height: 1872

    TextInput {
        id: field
        width: 600
        height: 60
        property int accepts: 0
        onAccepted: accepts++
    }

    Loader {
        id: loader
        width: root.width
        anchors.bottom: root.bottom
        source: "qrc:/YomoKeyboard.qml"
    }

    TestCase {
        name: "Keyboard"
        when: windowShown

        property var keyboard: loader.item

        function findKey(item, text) {
            for (var i = 0; i < item.children.length; ++i) {
                var child = item.children[i]
                if (child.basesize !== undefined && child.text === text)
                    return child
                var found = findKey(child, text)
                if (found)
                    return found
            }
            return null
        }

        function key(text) {
            var k = findKey(keyboard, text)
            verify(k !== null, "no key " + text)
            return k
        }

        function init() {
            field.text = ""
            field.accepts = 0
            keyboard.show()
            field.forceActiveFocus()
            verify(field.activeFocus)
        }

        function test_shiftTypesCapitalOnce() {
            mouseClick(key("Shift"))
            compare(keyboard.hasShift, true)
            mouseClick(key("a"))
            // Shift applies to the next key only.
            compare(keyboard.hasShift, false)
            mouseClick(key("b"))
            tryCompare(field, "text", "Ab")
        }

        function test_spaceAndBackspace() {
            mouseClick(key("x"))
            mouseClick(key("Space"))
            mouseClick(key("y"))
            tryCompare(field, "text", "x y")
            mouseClick(key("Backspace"))
            tryCompare(field, "text", "x ")
        }

        function test_shiftedSymbols_data() {
            return [
                { tag: "digit", plain: "1", shifted: "!" },
                { tag: "bracket", plain: "[", shifted: "{" },
                { tag: "quote", plain: "'", shifted: "\"" },
                { tag: "slash", plain: "/", shifted: "?" }
            ]
        }

        function test_shiftedSymbols(data) {
            mouseClick(key(data.plain))
            mouseClick(key("Shift"))
            mouseClick(key(data.plain))
            tryCompare(field, "text", data.plain + data.shifted)
        }

        function test_enterAccepts() {
            mouseClick(key("q"))
            mouseClick(key("↩"))
            tryCompare(field, "accepts", 1)
            compare(field.text, "q")
        }

        function test_hideKeyDropsFocus() {
            mouseClick(key("⬇️"))
            compare(keyboard.visible, false)
            verify(!field.activeFocus)
            // The empty key press goes elsewhere, never into the field.
            wait(0)
            compare(field.text, "")
        }

        function test_holdRepeatsBackspace() {
            field.text = "abcdefghijklmnopqrstuvwxyz"
            var backspace = key("Backspace")
            mousePress(backspace)
            // Nothing before the press-and-hold delay.
            compare(field.text.length, 26)
            tryVerify(function() { return field.text.length <= 23 }, 5000)
            mouseRelease(backspace)
            var left = field.text.length
            verify(left < 26)
            // Release sends no further key.
            wait(0)
            compare(field.text.length, left)
        }

        // A pen tap clicks a key like a finger; between the keys it reaches nothing behind.
        function test_penTapsTypeAndHide() {
            Pen.tap(key("p"))
            Pen.tap(key("e"))
            tryCompare(field, "text", "pe")
            Pen.tap(keyboard, 2, 2)
            compare(field.text, "pe")
            Pen.tap(key("⬇️"))
            compare(keyboard.visible, false)
        }
    }
}
