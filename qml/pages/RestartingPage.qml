import QtQuick 2.11

// Shown while the application or the device restarts, powers off or sleeps: the logo and the
// message under it.
WelcomeWireFrame {
    id: page

    property string message: "is restarting..."

    anchors.fill: parent
    settingsIconVisible: message !== "is sleeping..."

    Component.onCompleted: updateWireFrameInfo("")

    RestartingMessage {
        anchors.fill: parent
        message: page.message
    }
}
