import QtQuick 2.11

// Shown while the application or the device restarts, powers off or sleeps: the logo and the
// message under it.
WelcomeWireFrame {
    id: page

    property string message: "is restarting..."

    anchors.fill: parent
    settingsIconVisible: message !== "is sleeping..."

    Component.onCompleted: updateWireFrameInfo("")

    Rectangle {
        anchors.fill: parent
        color: "white"

        Image {
            id: logo
            width: 400
            height: 200
            anchors.centerIn: parent
            source: "qrc:/Resources/icons/logobig.svg"
            sourceSize.width: width
            sourceSize.height: height
        }

        Text {
            objectName: "restartingMessage"
            anchors.top: logo.bottom
            anchors.topMargin: 30
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.message
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 35
        }
    }
}
