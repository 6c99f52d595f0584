import QtQuick 2.9
import YomoKeyboard 1.0 as Native
import "Resources"

// The on-screen keyboard: a 480-pixel black band of keys across the bottom of the panel.
// Each click becomes a key press posted by the native item to the window's focus object.
Native.YomoKeyboard {
    id: board

    property int page: 0
    property bool hasCaps: false
    property bool hasShift: false
    property bool hasAlt: false
    property bool hasCtrl: false
    property bool hasMeta: false

    readonly property int keySpacing: 4
    // The character keys are made when the keyboard is first shown, or earlier when the shell asks
    // (buildKeys).
    property bool keysBuilt: false

    height: 480
    visible: false
    onVisibleChanged: if (visible) buildKeys()

    // Makes the character keys once and lays them out at once, so that each stands where it shows
    // from the start.
    function buildKeys() {
        if (keysBuilt)
            return
        keysBuilt = true
        for (var i = 0; i < keyRows.children.length; ++i)
            keyRows.children[i].forceLayout()
        keyRows.forceLayout()
    }

    function show() {
        visible = true
    }

    function hide() {
        visible = false
        forceActiveFocus()
    }

    function shift(state) { hasShift = state }
    function alt(state) { hasAlt = state }
    function meta(state) { hasMeta = state }
    function caps(state) { hasCaps = state }

    function resetShift() {
        hasShift = false
        leftShift.selected = false
        rightShift.selected = false
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // Touches and pen taps between the keys stop here instead of reaching the page behind.
    RMMouseArea {
        anchors.fill: parent
    }

    Column {
        id: keyRows
        anchors.centerIn: parent
        spacing: board.keySpacing

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: board.keySpacing
            Repeater {
                model: !board.keysBuilt ? [] : [["`", "~"], ["1", "!"], ["2", "@"], ["3", "#"], ["4", "$"], ["5", "%"], ["6", "^"],
                        ["7", "&"], ["8", "*"], ["9", "("], ["0", ")"], ["-", "_"], ["=", "+"]]
                KeyboardKey { keyboard: board; text: modelData[0]; shifttext: modelData[1] }
            }
            KeyboardKey { keyboard: board; text: "Backspace"; size: 2; key: Qt.Key_Backspace; fontsize: 6 }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: board.keySpacing
            Repeater {
                model: !board.keysBuilt ? [] : [["q", "Q"], ["w", "W"], ["e", "E"], ["r", "R"], ["t", "T"], ["y", "Y"], ["u", "U"],
                        ["i", "I"], ["o", "O"], ["p", "P"], ["[", "{"], ["]", "}"], ["\\", "|"]]
                KeyboardKey { keyboard: board; text: modelData[0]; shifttext: modelData[1] }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: board.keySpacing
            Repeater {
                model: !board.keysBuilt ? [] : [["a", "A"], ["s", "S"], ["d", "D"], ["f", "F"], ["g", "G"], ["h", "H"], ["j", "J"],
                        ["k", "K"], ["l", "L"], [";", ":"], ["'", "\""]]
                KeyboardKey { keyboard: board; text: modelData[0]; shifttext: modelData[1] }
            }
            KeyboardKey { keyboard: board; text: "↩"; size: 2; key: Qt.Key_Enter }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: board.keySpacing
            KeyboardKey {
                id: leftShift
                keyboard: board; text: "Shift"; size: 2; key: Qt.Key_Shift; toggle: true
                onClick: board.hasShift = selected
            }
            Repeater {
                model: !board.keysBuilt ? [] : [["z", "Z"], ["x", "X"], ["c", "C"], ["v", "V"], ["b", "B"], ["n", "N"], ["m", "M"],
                        [",", "<"], [".", ">"], ["/", "?"]]
                KeyboardKey { keyboard: board; text: modelData[0]; shifttext: modelData[1] }
            }
            KeyboardKey {
                id: rightShift
                keyboard: board; text: "Shift"; size: 2; key: Qt.Key_Shift; toggle: true
                onClick: board.hasShift = selected
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: board.keySpacing
            KeyboardKey { keyboard: board; text: "Space"; size: 6; key: Qt.Key_Space; value: " " }
        }
    }

    KeyboardKey {
        objectName: "hideKey"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        keyboard: board
        text: "⬇️"
        key: Qt.Key_unknown
        repeatOnHold: false
        onClick: board.hide()
    }
}
