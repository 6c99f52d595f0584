import QtQuick 2.11

// The restarting page's content: the logo and the message under it on white. Also shown alone
// by the start-up while a new start after an in-process restart is being built.
Rectangle {
    property string message: "is restarting..."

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
        text: parent.message
        textFormat: Text.PlainText
        color: "black"
        font.pixelSize: 35
    }
}
