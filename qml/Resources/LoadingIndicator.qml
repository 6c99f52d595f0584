import QtQuick 2.11

// Busy indicator: four round notches that fill one more every 500 ms while it is visible
// (0, 1, 2, 3, 4 filled, then none again); every showing starts with none.
Rectangle {
    id: indicator

    property int activeIndex: 0
    property color notchDefaulColor: "white"

    color: "black"

    onVisibleChanged: {
        if (visible)
            activeIndex = 0
    }

    Timer {
        interval: 500
        repeat: true
        running: indicator.visible
        onTriggered: indicator.activeIndex = (indicator.activeIndex + 1) % 5
    }

    Row {
        anchors.centerIn: parent
        spacing: indicator.width / 9
        Repeater {
            model: 4
            Rectangle {
                objectName: "notch" + (index + 1)
                width: indicator.width / 9
                height: width
                radius: width / 2
                color: indicator.activeIndex >= index + 1 ? indicator.notchDefaulColor : "transparent"
                border.color: indicator.notchDefaulColor
                border.width: 2
            }
        }
    }
}
