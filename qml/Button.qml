import QtQuick 2.9
import "Resources"

// A plain pressable area with a label, the face of every keyboard key. Touch and pen taps
// click it (a pen tap is always a click, never a hold).
Item {
    id: button

    property alias text: label.text
    property alias font: label.font
    property color textColor: "white"
    property color backgroundColor: "transparent"
    property color borderColor: "transparent"
    property int borderWidth: 3
    readonly property alias pressed: area.pressed

    signal clicked()
    signal pressAndHold()
    signal released()

    Rectangle {
        anchors.fill: parent
        color: button.backgroundColor
        border.color: button.borderColor
        border.width: button.borderWidth
    }

    Text {
        id: label
        anchors.centerIn: parent
        color: button.textColor
    }

    RMMouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.clicked()
        onPressAndHold: button.pressAndHold()
        onReleased: button.released()
        onCanceled: button.released()
    }
}
