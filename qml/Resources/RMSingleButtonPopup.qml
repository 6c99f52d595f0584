import QtQuick 2.11

// Modal message over its whole area: a black box with the text and a "Close" button, which
// hides the popup and emits popupClose().
Rectangle {
    id: popup

    property string popupBody: ""
    property color popupBackgroundColor: "black"
    property real buttonsWidth: 250
    property real buttonsHeight: 75
    property real verticalSpacing: 50

    signal popupClose()

    color: "transparent"

    // Nothing behind the popup takes a tap while it is shown.
    RMMouseArea {
        anchors.fill: parent
    }

    Rectangle {
        objectName: "popupBox"
        width: popup.width * 0.7
        height: 400
        anchors.centerIn: parent
        color: popup.popupBackgroundColor
        border.color: "white"
        border.width: 1

        Item {
            anchors.fill: parent
            anchors.margins: popup.verticalSpacing
            anchors.bottomMargin: popup.verticalSpacing * 2 + popup.buttonsHeight
            clip: true
            Text {
                objectName: "popupBody"
                anchors.fill: parent
                text: popup.popupBody
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 35
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        RMButtonNew {
            objectName: "popupCloseButton"
            width: popup.buttonsWidth
            height: popup.buttonsHeight
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: popup.verticalSpacing
            text: "Close"
            textColor: "white"
            buttonColor: "black"
            borderColor: "white"
            borderWidth: 1
            onClicked: {
                popup.visible = false
                popup.popupClose()
            }
        }
    }
}
