import QtQuick 2.11
import "qrc:/pages"

// A pre-login page on the shell's frame, like the login page.
WelcomeWireFrame {
    id: frame
    anchors.fill: parent
    Component.onCompleted: updateWireFrameInfo("N/A")

    Text {
        objectName: "framedContent"
        anchors.centerIn: parent
        text: "Vardeon"
        font.pixelSize: 70
        font.bold: true
    }
}
