import QtQuick 2.9

// Root of the application's QML tree: the panel-sized window content with the on-screen
// keyboard band at the bottom.
Item {
    id: tabletWindow
    width: 1404
    height: 1872

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    YomoKeyboard {
        id: keyboard
        objectName: "yomokeyboard"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 100
    }
}
