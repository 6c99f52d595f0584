import QtQuick 2.11

// A square touch area with an icon centred in it; half opaque while disabled.
Item {
    id: button

    property url source: ""
    property real iconSize: 50

    signal clicked()

    width: 90
    height: 90
    opacity: enabled ? 1.0 : 0.5

    Image {
        anchors.centerIn: parent
        width: button.iconSize
        height: button.iconSize
        source: button.source
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }

    RMMouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
