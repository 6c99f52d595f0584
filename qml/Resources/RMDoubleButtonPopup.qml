import QtQuick 2.11

// Modal Yes/No question over its whole area. "Yes" calls popupAccepted() and hides the popup;
// "No" only hides it.
Rectangle {
    id: popup

    property string popupBody: ""
    property var popupAccepted: null
    property color popupBackgroundColor: "black"
    property real buttonsWidth: 250
    property real buttonsHeight: 75
    property real verticalSpacing: 50
    property real buttonsHorizontalSpacing: 50

    color: "transparent"

    RMMouseArea {
        anchors.fill: parent
    }

    Rectangle {
        objectName: "popupBox"
        width: popup.width * 0.8
        // Grows when the question would not fit, so no line of it is cut off.
        height: Math.max(450, body.contentHeight + popup.verticalSpacing * 3 + popup.buttonsHeight)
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
                id: body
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

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: popup.verticalSpacing
            spacing: popup.buttonsHorizontalSpacing

            RMButtonNew {
                objectName: "popup_yes_dButton"
                width: popup.buttonsWidth
                height: popup.buttonsHeight
                text: "Yes"
                textColor: "white"
                buttonColor: "black"
                borderColor: "white"
                borderWidth: 1
                onClicked: {
                    if (typeof popup.popupAccepted === "function")
                        popup.popupAccepted()
                    popup.visible = false
                }
            }

            RMButtonNew {
                objectName: "popup_no_dButton"
                width: popup.buttonsWidth
                height: popup.buttonsHeight
                text: "No"
                textColor: "white"
                buttonColor: "black"
                borderColor: "white"
                borderWidth: 1
                onClicked: popup.visible = false
            }
        }
    }
}
