import QtQuick 2.11

// The battery warning panel. Its user sets warningMessage, userCanClose (the "Close" button)
// and the visibility.
Rectangle {
    id: panel

    property int verticalSpacing: 50
    property color bubbleBackgroundColor: "black"
    property string warningMessage: "N/A"
    property alias userCanClose: closeButton.visible

    readonly property real areaWidth: parent ? parent.width : 1404
    readonly property real areaHeight: parent ? parent.height : 1872

    width: areaWidth * 0.8
    height: 625
    radius: 5
    color: bubbleBackgroundColor
    x: (areaWidth - width) / 2
    y: (areaHeight - height) / 2

    // Taps on the panel stop here.
    RMMouseArea {
        anchors.fill: parent
    }

    Column {
        id: column
        x: panel.width * 0.05
        y: panel.height * 0.05
        width: panel.width * 0.9
        height: panel.height * 0.9
        spacing: panel.verticalSpacing

        // Read when the warning first shows, not while it waits hidden.
        Image {
            objectName: "batteryWarningPicture"
            width: column.width
            height: column.height * 0.35
            source: panel.visible || status !== Image.Null ? "qrc:/Resources/icons/low_battery_white.png" : ""
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
        }

        Text {
            objectName: "batteryWarningTitle"
            width: column.width
            text: panel.userCanClose ? "Device battery is critically low."
                                     : "Device battery is below 15%. You can't use the application now, it may cause data loss."
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 35
            font.bold: true
            lineHeight: 1.2
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
        }

        Text {
            objectName: "batteryWarningMessage"
            width: column.width
            text: panel.warningMessage
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 30
            lineHeight: 1.2
            wrapMode: Text.WordWrap
        }

        RMButtonNew {
            id: closeButton
            objectName: "batteryWarningClose"
            width: 250
            height: 75
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Close"
            textColor: "white"
            buttonColor: "black"
            borderColor: "white"
            borderWidth: 1.0
            onClicked: panel.visible = false
        }
    }
}
