import QtQuick 2.11

// The dialog that changes the user's password: a user icon over a black panel with the old,
// new and confirmation fields (masked, each with an eye to show it), the password rule and
// "Submit", and the logo below. Whoever shows it checks the entries and does the work on
// submitted(...); messages appear in its own popup (showMessage). Closing the popup after a
// success (changeSuccess) closes the dialog. Showing or hiding it empties and masks the fields.
Item {
    id: dialog

    property bool changeSuccess: false

    signal submitted(string oldPassword, string newPassword, string confirmPassword)
    // The dialog asks to be hidden.
    signal closed()

    function showMessage(message) {
        popup.popupBody = message
        popup.visible = true
    }

    function fieldText(index) {
        return fields.itemAt(index) ? fields.itemAt(index).text : ""
    }

    function reset() {
        for (var i = 0; i < fields.count; ++i) {
            fields.itemAt(i).text = ""
            fields.itemAt(i).password = true
        }
        changeSuccess = false
        popup.visible = false
    }

    onVisibleChanged: reset()

    Image {
        id: userIcon
        anchors.horizontalCenter: parent.horizontalCenter
        width: 150
        height: 150
        source: "qrc:/Resources/icons/userprofilexhdpi.png"
        sourceSize.width: width
        sourceSize.height: height
    }

    Rectangle {
        id: panel
        anchors.top: userIcon.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.8
        height: 1200
        color: "black"

        Image {
            objectName: "passwordDialogClose"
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
            x: 80
            y: 110
            width: parent.width - 160
            spacing: 50

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Change password"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 45
                font.bold: true
            }

            Repeater {
                id: fields
                model: [
                    { name: "oldPasswordField", label: "Enter Old Password" },
                    { name: "newPasswordField", label: "Enter New Password" },
                    { name: "confirmPasswordField", label: "Confirm Password" }
                ]
                RMTextField {
                    objectName: modelData.name
                    width: parent.width
                    height: 90
                    label: modelData.label
                    password: true
                    keyBoardFieldHasIcon: true
                    keyboardImage: password ? "qrc:/Resources/icons/eye_open.svg" : "qrc:/Resources/icons/eye_closed.svg"
                }
            }

            Text {
                width: parent.width
                text: "*Password must have at least 8 characters and a number, upper and a lower case character"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 28
                wrapMode: Text.Wrap
            }

            RMButtonNew {
                objectName: "passwordDialogSubmit"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 300
                height: 80
                text: "Submit"
                onClicked: dialog.submitted(dialog.fieldText(0), dialog.fieldText(1), dialog.fieldText(2))
            }
        }

        RMSingleButtonPopup {
            id: popup
            objectName: "passwordDialogPopup"
            anchors.fill: parent
            visible: false
            onPopupClose: {
                if (dialog.changeSuccess)
                    dialog.closed()
            }
        }
    }

    Image {
        anchors.top: panel.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        width: 300
        height: 100
        source: "qrc:/Resources/icons/logobig.svg"
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }
}
