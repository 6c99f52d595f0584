import QtQuick 2.11
import "../Resources"

// Shown after a first login while the resident data is fetched: a bar that fills by one hundredth
// every second and opens the main window when full. A finished sync fills it to 98 % at once.
WelcomeWireFrame {
    id: page
    objectName: "LoadingPage"

    // Hundredths filled; counted whole so that the bar ends exactly at 1.0.
    property int filledSteps: 0
    readonly property real value: filledSteps / 100

    anchors.fill: parent

    function step() {
        filledSteps = Math.min(filledSteps + 1, 100)
        if (filledSteps >= 100) {
            progressTimer.stop()
            tabletAdapter.residentlistReady()
        }
    }

    Component.onCompleted: updateWireFrameInfo("N/A")

    Connections {
        target: tabletAdapter
        onDataSynced: {
            if (progressTimer.running)
                page.filledSteps = 98
        }
    }

    Timer {
        id: progressTimer
        objectName: "progressTimer"
        interval: 1000
        repeat: true
        running: true
        onTriggered: page.step()
    }

    // Laid out in page coordinates, over the frame's bars.
    Item {
        id: body
        y: parent ? -parent.y : 0
        width: page.width
        height: page.height

        Text {
            id: title
            objectName: "loadingTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.40 - height / 2
            text: "Vardeon"
            textFormat: Text.PlainText
            font.pixelSize: 70
            font.bold: true
        }

        Rectangle {
            id: bar
            objectName: "progressBar"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: title.bottom
            anchors.topMargin: 30
            width: title.width
            height: 24
            color: "white"
            border.color: "black"
            border.width: 2

            Rectangle {
                x: 2
                y: 2
                width: (bar.width - 4) * page.value
                height: bar.height - 4
                color: "black"
            }
        }

        Text {
            objectName: "progressText"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: bar.bottom
            anchors.topMargin: 20
            text: Math.round(page.value * 100) + " %"
            textFormat: Text.PlainText
            font.pixelSize: 30
        }

        VersionLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.85 - logoHeight / 2
        }
    }
}
