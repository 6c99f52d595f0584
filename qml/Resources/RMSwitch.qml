import QtQuick 2.11

// On/off pill. A tap while clickable tells the facade the user is active, shows the other
// state at once and emits toggled with it. The switch never writes `active` itself, so a
// binding of `active` to a facade property keeps working after any number of taps: every
// change of `active` is shown again.
Rectangle {
    id: control

    property bool active: false
    property bool clickable: true
    property real fillLeftRightXPosition: 10
    // The state on show: `active`, or the tapped state until `active` changes again.
    property bool shownActive: active

    signal toggled(bool active)

    onActiveChanged: shownActive = active

    width: 125
    height: 60
    radius: height / 2
    color: shownActive ? "black" : "white"
    border.color: "black"
    border.width: 1

    Text {
        anchors.verticalCenter: parent.verticalCenter
        x: control.shownActive ? control.fillLeftRightXPosition + 5
                               : control.width - width - control.fillLeftRightXPosition - 5
        text: control.shownActive ? "On" : "Off"
        textFormat: Text.PlainText
        color: control.shownActive ? "white" : "black"
        font.pixelSize: control.height * 0.4
    }

    Rectangle {
        objectName: "switchKnob"
        width: control.width * 0.3
        height: control.height * 0.5
        radius: height / 2
        anchors.verticalCenter: parent.verticalCenter
        x: control.shownActive ? control.width - width - control.fillLeftRightXPosition
                               : control.fillLeftRightXPosition
        color: control.shownActive ? "white" : "black"
    }

    RMMouseArea {
        anchors.fill: parent
        enabled: control.clickable
        onClicked: {
            tabletAdapter.interruptIdle()
            control.shownActive = !control.shownActive
            control.toggled(control.shownActive)
        }
    }
}
