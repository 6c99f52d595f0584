import QtQuick 2.11

// The print question shown before an order is saved and sent: print a copy on the default
// printer, and whether to remember the choice. Submit stores both choices on the facade, then
// emits bubbleSubmitClicked; Cancel only emits bubbleCancelClicked.
Rectangle {
    id: bubble

    signal bubbleSubmitClicked()
    signal bubbleCancelClicked()

    width: 0.95 * (parent ? parent.width : 1404)
    height: 500
    radius: 5
    color: "black"
    anchors.centerIn: parent

    // The boxes start from the stored choices each time the question is shown.
    function loadChoices() {
        printCopy.checked = tabletAdapter.printPrescription === 1
        dontAsk.checked = tabletAdapter.showPrintOrderDialog === 1
    }

    onVisibleChanged: {
        if (visible)
            loadChoices()
    }
    Component.onCompleted: loadChoices()

    // Nothing under the bubble reacts to a tap on it.
    RMMouseArea {
        anchors.fill: parent
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 40
        spacing: 20

        RMCheckBox {
            id: printCopy
            objectName: "printCopyBox"
            width: parent.width
            textColorBlack: false
            font.pixelSize: 36
            font.bold: true
            text: "Print a copy on Local Printer \"" + (tabletAdapter.defaultPrinterObj["tag_name"] || "") + "\""
        }

        RMCheckBox {
            id: dontAsk
            objectName: "dontAskBox"
            width: parent.width
            textColorBlack: false
            font.pixelSize: 36
            font.bold: true
            text: "Don't ask me again and set this as default option"
        }

        Text {
            objectName: "dontAskHint"
            x: dontAsk.checkLabelXPos + dontAsk.leftPadding
            text: "You can change this from setting in future"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 25
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50
        spacing: 40

        RMButtonNew {
            objectName: "printSubmitButton"
            width: 250
            height: 75
            text: "Submit"
            buttonColor: "black"
            textColor: "white"
            borderColor: "white"
            borderWidth: 1
            onClicked: {
                tabletAdapter.changePrintPrescriptionSetting(printCopy.checked)
                tabletAdapter.changeShowPrintOrderDialog(dontAsk.checked)
                bubble.bubbleSubmitClicked()
            }
        }

        RMButtonNew {
            objectName: "printCancelButton"
            width: 250
            height: 75
            text: "Cancel"
            buttonColor: "black"
            textColor: "white"
            borderColor: "white"
            borderWidth: 1
            onClicked: bubble.bubbleCancelClicked()
        }
    }
}
