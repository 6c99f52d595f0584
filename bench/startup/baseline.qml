import QtQuick 2.11

Rectangle {
    width: 1404
    height: 1872
    color: "white"

    Text {
        anchors.centerIn: parent
        text: "Log in"
        font.pixelSize: 40
    }
}
