import QtQuick 2.9

// One key of the on-screen keyboard. A click sends the key through the keyboard item:
// a key code when key > 0, otherwise the current text as a character (or a string).
Item {
    id: keyItem

    property var keyboard
    property string text
    property string shifttext: text
    property string alttext: text
    property string ctrltext: text
    property string metatext: text
    property int key: 0
    property string value: ""
    property real size: 1
    property int basesize: 90
    property int fontsize: 12
    property bool repeatOnHold: true
    property int holdInterval: 100
    property bool toggle: false
    property bool selected: false

    signal click(var item)
    signal hold(var item)
    signal release(var item)

    // What the face shows trails the selection by 300 ms.
    property bool shownSelected: false
    onSelectedChanged: showTimer.restart()

    width: size * basesize
    height: basesize

    function currentText() {
        return keyboard && keyboard.hasShift ? shifttext : text
    }

    function modifiers() {
        var mods = Qt.NoModifier
        if (keyboard.hasShift)
            mods |= Qt.ShiftModifier
        if (keyboard.hasAlt)
            mods |= Qt.AltModifier
        if (keyboard.hasCtrl)
            mods |= Qt.ControlModifier
        if (keyboard.hasMeta)
            mods |= Qt.MetaModifier
        return mods
    }

    function activate() {
        if (toggle) {
            selected = !selected
        } else {
            selected = true
            deselectTimer.restart()
        }
        keyItem.click(keyItem)
        var mods = modifiers()
        if (keyItem.key > 0) {
            keyboard.keyPress(keyItem.key, mods, value)
        } else {
            var t = currentText()
            if (t.length > 1)
                keyboard.stringPress(t, mods)
            else
                keyboard.charPress(t, mods)
        }
        if (!toggle) {
            keyboard.resetShift()
            keyboard.hasAlt = false
            keyboard.hasCtrl = false
            keyboard.hasMeta = false
        }
    }

    Timer {
        id: showTimer
        interval: 300
        onTriggered: keyItem.shownSelected = keyItem.selected
    }

    Timer {
        id: deselectTimer
        interval: 1
        onTriggered: keyItem.selected = false
    }

    Timer {
        id: repeatTimer
        interval: keyItem.holdInterval
        repeat: true
        onTriggered: keyItem.activate()
    }

    Button {
        anchors.fill: parent
        text: keyItem.currentText()
        font.pointSize: keyItem.fontsize
        textColor: keyItem.shownSelected ? "black" : "white"
        backgroundColor: keyItem.shownSelected ? "white" : "transparent"
        borderColor: keyItem.shownSelected ? "white" : "transparent"
        borderWidth: 3
        onClicked: keyItem.activate()
        onPressAndHold: {
            keyItem.hold(keyItem)
            if (keyItem.repeatOnHold)
                repeatTimer.start()
        }
        onReleased: {
            repeatTimer.stop()
            keyItem.release(keyItem)
        }
    }
}
