import QtQuick 2.11

// The dialog that edits one field of the user's profile: a heading, the value field with an
// alert while the input is not valid, and "Submit". Whoever shows it judges the input
// (inputValid, alertText) and does the work on submitted(text); messages appear in its own
// popup (showMessage). Closing the popup after a success (editProfileSuccess) closes the dialog.
Rectangle {
    id: dialog

    property string dialogHeader: ""
    property int inputType: 0
    property string placeholder: ""
    property alias inputText: field.text
    property bool inputValid: false
    property string alertText: ""
    property bool editProfileSuccess: false

    // The value to send; never empty.
    signal submitted(string text)
    // The dialog asks to be hidden.
    signal closed()

    function showMessage(message) {
        popup.popupBody = message
        popup.visible = true
    }

    function submit() {
        if (!inputValid)
            return
        if (field.text === "") {
            showMessage("Please Enter a Value to Proceed.")
            return
        }
        editProfileSuccess = false
        showMessage("please wait, updating profile info.")
        submitted(field.text)
    }

    height: 600
    color: "black"

    onVisibleChanged: {
        if (visible)
            return
        field.text = ""
        inputType = 0
        editProfileSuccess = false
        popup.visible = false
    }

    Image {
        objectName: "editDialogClose"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        width: 60
        height: 60
        source: "qrc:/Resources/icons/close_white.svg"
        sourceSize.width: width
        sourceSize.height: height
        RMMouseArea {
            anchors.fill: parent
            onClicked: {
                tabletAdapter.interruptIdle()
                dialog.closed()
            }
        }
    }

    Column {
        x: 60
        y: 80
        width: parent.width - 120
        spacing: 30

        Text {
            objectName: "editDialogHeading"
            width: parent.width
            text: "Editing " + dialog.dialogHeader + "..."
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 40
        }

        RMTextField {
            id: field
            objectName: "editDialogField"
            width: parent.width
            height: 90
            label: dialog.placeholder
            onAccepted: dialog.submit()
        }

        Item {
            width: parent.width
            height: 40
            Text {
                objectName: "editDialogAlert"
                width: parent.width
                visible: !dialog.inputValid
                text: dialog.alertText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 28
            }
        }

        RMButtonNew {
            objectName: "editDialogSubmit"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: 80
            text: "Submit"
            enabled: dialog.inputValid
            clickable: dialog.inputValid
            onClicked: dialog.submit()
        }
    }

    RMSingleButtonPopup {
        id: popup
        objectName: "editDialogPopup"
        anchors.fill: parent
        visible: false
        onPopupClose: {
            if (dialog.editProfileSuccess) {
                tabletAdapter.interruptIdle()
                dialog.closed()
            }
        }
    }
}
