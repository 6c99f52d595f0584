import QtQuick 2.11

// Resets a forgotten password in three steps: the user's contact, the one-time code sent to it,
// the new password. The dialog checks the entries and asks for each step by a signal; the page
// passes the answers back through otpSendingResult, otpCheckResult and passwordResetResult.
// Every time it is shown or hidden it starts again at the first step.
Rectangle {
    id: dialog

    // 0 contact, 1 code, 2 new password.
    property int forgotIndex: 0
    // The code's characters are shown as filled markers.
    property bool hidePass: true
    property bool resetSuccess: false
    // function(text) -> bool: whether text meets the password rule.
    property var passwordRule: null

    readonly property int otpLength: 6

    signal otpRequested(string contact)
    signal otpEntered(string code)
    signal newPasswordEntered(string newPassword)
    signal closeRequested()

    color: "black"
    border.color: "white"
    border.width: 1

    function restart() {
        forgotIndex = 0
        resetSuccess = false
        hidePass = true
        inputField.text = ""
        confirmField.text = ""
    }

    function showMessage(text) {
        messagePopup.popupBody = text
        messagePopup.visible = true
    }

    function goToStep(step) {
        forgotIndex = step
        inputField.text = ""
        confirmField.text = ""
    }

    function submit() {
        if (typeof tabletWindowProperties !== "undefined")
            tabletWindowProperties.setYomoKeyboardVisible(false)
        var text = inputField.text
        if (forgotIndex === 0) {
            if (text === "") {
                showMessage("Please enter correct conatct info")
                return
            }
            showMessage("Requesting OTP...")
            otpRequested(text)
        } else if (forgotIndex === 1) {
            if (text.length < otpLength) {
                showMessage("Please enter valid OTP")
                return
            }
            showMessage("Checking OTP validity...")
            otpEntered(text)
        } else {
            if (text === "" || confirmField.text === "") {
                showMessage("Please enter valid password.")
                return
            }
            if (text !== confirmField.text) {
                showMessage("Passwords entered are not matching.")
                return
            }
            if (typeof passwordRule === "function" && !passwordRule(text)) {
                showMessage("Password Criteria doesn't match, please enter again.")
                return
            }
            showMessage("Resetting password...")
            newPasswordEntered(text)
        }
    }

    function otpSendingResult(success, message) {
        showMessage(message)
        if (success)
            goToStep(1)
    }

    function otpCheckResult(success, message) {
        if (success) {
            goToStep(2)
            showMessage(message + "\nEnter new password")
        } else {
            inputField.text = ""
            showMessage(message)
        }
    }

    function passwordResetResult(success, message) {
        resetSuccess = success
        showMessage(message)
    }

    onVisibleChanged: restart()

    // Taps on the dialog stop here instead of reaching the page behind.
    RMMouseArea {
        anchors.fill: parent
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 120
        spacing: 30

        Text {
            objectName: "forgotHeading"
            width: parent.width
            visible: dialog.forgotIndex !== 2
            text: dialog.forgotIndex === 0 ? "Please enter your Email/Phone number/Username"
                                           : "We have sent an OTP to your registered Mobile Number/Email.\nPlease enter to proceed"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 32
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }

        Item {
            width: parent.width
            height: 80

            RMTextField {
                id: inputField
                objectName: "forgotInputField"
                width: dialog.forgotIndex === 1 ? otpMarkers.width : parent.width
                height: parent.height
                anchors.horizontalCenter: parent.horizontalCenter
                // The code is typed into the field behind its markers.
                opacity: dialog.forgotIndex === 1 ? 0 : 1
                password: dialog.forgotIndex === 2
                label: dialog.forgotIndex === 2 ? "Enter New Password" : ""
                maxInputLength: dialog.forgotIndex === 1 ? dialog.otpLength : 32767
                onAccepted: dialog.submit()
            }

            Row {
                id: otpMarkers
                objectName: "otpMarkers"
                anchors.centerIn: parent
                visible: dialog.forgotIndex === 1
                spacing: 20

                Repeater {
                    model: dialog.otpLength
                    Rectangle {
                        objectName: "otpMarker" + index
                        readonly property bool entered: index < inputField.text.length
                        width: 70
                        height: 70
                        radius: 35
                        color: entered && dialog.hidePass ? "white" : "black"
                        border.color: "white"
                        border.width: 2

                        Text {
                            anchors.centerIn: parent
                            visible: parent.entered && !dialog.hidePass
                            text: visible ? inputField.text.charAt(index) : ""
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 36
                        }
                    }
                }
            }

            Text {
                objectName: "otpShowHide"
                anchors.left: otpMarkers.right
                anchors.leftMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                visible: dialog.forgotIndex === 1
                text: dialog.hidePass ? "Show" : "Hide"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 28
                font.underline: true

                RMMouseArea {
                    anchors.fill: parent
                    anchors.margins: -10
                    onClicked: dialog.hidePass = !dialog.hidePass
                }
            }
        }

        RMTextField {
            id: confirmField
            objectName: "forgotConfirmField"
            width: parent.width
            height: 80
            visible: dialog.forgotIndex === 2
            password: true
            label: "Confirm Password Password"
            onAccepted: dialog.submit()
        }

        Text {
            objectName: "passwordRuleText"
            width: parent.width
            visible: dialog.forgotIndex === 2
            text: "*Password must have at least 8 characters and a number, upper and a lower case character"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 24
            wrapMode: Text.Wrap
        }

        RMButtonNew {
            objectName: "forgotButton"
            width: 300
            height: 80
            anchors.horizontalCenter: parent.horizontalCenter
            text: dialog.forgotIndex === 0 ? "Next" : "Submit"
            clickable: !messagePopup.visible
            onClicked: dialog.submit()
        }
    }

    Image {
        objectName: "forgotCloseIcon"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 20
        width: 50
        height: 50
        source: "qrc:/Resources/icons/close_white.svg"
        sourceSize.width: width
        sourceSize.height: height

        RMMouseArea {
            anchors.fill: parent
            anchors.margins: -10
            enabled: !messagePopup.visible
            onClicked: {
                tabletAdapter.interruptIdle()
                dialog.closeRequested()
            }
        }
    }

    RMSingleButtonPopup {
        id: messagePopup
        objectName: "forgotMessagePopup"
        anchors.fill: parent
        visible: false
        onPopupClose: {
            if (dialog.forgotIndex === 2 && dialog.resetSuccess)
                dialog.closeRequested()
        }
    }
}
