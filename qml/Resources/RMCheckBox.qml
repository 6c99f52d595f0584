import QtQuick 2.11
import QtQuick.Controls 2.4

// Check box in black on white (textColorBlack) or white on black. A tap, by touch or by pen,
// toggles it.
CheckBox {
    id: control

    property bool textColorBlack: true
    property real checkLabelXPos: indicator.width + spacing
    property real checkLabelYPos: 0

    readonly property color foreground: textColorBlack ? "black" : "white"
    readonly property color boxColor: textColorBlack ? "white" : "black"

    padding: 12
    spacing: 12
    font.pixelSize: 30
    // The application's font, also after an in-process restart: the controls' own default is
    // taken once per process and then falls back to the desktop's font.
    font.family: Qt.application.font.family

    indicator: Rectangle {
        implicitWidth: 56
        implicitHeight: 56
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        color: control.boxColor
        border.color: control.foreground
        border.width: 2

        Image {
            objectName: "checkMark"
            anchors.fill: parent
            anchors.margins: 8
            visible: control.checkState === Qt.Checked
            source: control.textColorBlack ? "qrc:/Resources/icons/checkmark_black.png"
                                           : "qrc:/Resources/icons/checkmark.png"
            sourceSize.width: width
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
        }

        Rectangle {
            objectName: "partialMark"
            anchors.centerIn: parent
            width: 16
            height: 3
            color: control.foreground
            visible: control.checkState === Qt.PartiallyChecked
        }
    }

    contentItem: Text {
        leftPadding: control.checkLabelXPos
        topPadding: control.checkLabelYPos
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.foreground
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
    }

    RMMouseArea {
        anchors.fill: parent
        onClicked: {
            control.toggle()
            control.toggled()
            control.clicked()
        }
    }
}
