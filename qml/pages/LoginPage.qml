import QtQuick 2.11
import "../Resources"

// A user picks their name and logs in with their password or PIN. The facade checks the entry
// against the cached users and then with the care server; its answer arrives as a signal. A
// forgotten password is reset in the dialog that "Click Here" opens.
WelcomeWireFrame {
    id: page
    objectName: "LoginPage"

    readonly property string offlineText: "The Internet connection appears to be offline, please try again later."
    readonly property string noInternetText: "There seems to be no internet connectivity, please refresh the pages once internet is back to get the updated data"
    property bool forgetPasswordMode: false
    readonly property bool userChosen: userList.currentIndex >= 0
    // The facade's answer to the last submitted entry has arrived.
    property bool answered: false

    anchors.fill: parent

    function showMessage(text) {
        messagePopup.popupBody = text
        messagePopup.visible = true
    }

    // The button tells the facade of the activity itself; Enter does it before.
    function submit() {
        if (passwordField.text === "") {
            showMessage("Password cannot be empty.")
            return
        }
        showMessage("Please wait, validating password.")
        tabletWindow.blockingAreaEnabled = true
        answered = false
        // A refusal the facade explained while checking (a throttled user name) keeps its text.
        if (!tabletAdapter.checkValidUser_api(userList.currentText, passwordField.text) && !answered) {
            showMessage("The Username or Password you entered is wrong.")
            // The refusal needs no waiting: the message can be closed at once.
            tabletWindow.blockingAreaEnabled = false
        }
    }

    // Enter on the keyboard submits at once; the keyboard goes away so the answer can be closed
    // with one tap.
    function submitFromKeyboard() {
        if (!submitButton.enabled || messagePopup.visible || userList.popupVisible)
            return
        tabletAdapter.interruptIdle()
        tabletWindowProperties.setYomoKeyboardVisible(false)
        submit()
    }

    Component.onCompleted: {
        updateWireFrameInfo("N/A")
        backArrow.visible = !(tabletAdapter.getSettingsvalue("LOGOUT") === "1"
                              || tabletAdapter.getSettingsvalue("SWITCH_USER") === "1")
    }

    Connections {
        target: tabletAdapter
        onPasswordValidationSuccess: {
            page.answered = true
            tabletWindow.loadingIndicatorVisible = false
            tabletWindow.blockingAreaEnabled = false
            page.showMessage(message)
        }
        onNotifyLoginWithoutData: {
            messagePopup.visible = false
            tabletWindowProperties.showMessage(true, page.noInternetText, false, true)
            tabletWindowProperties.centerMiddle = true
            tabletWindowProperties.acceptCallback = function() {
                tabletAdapter.residentlistReady()
            }
        }
        onApiResponseReceived: {
            if (apiType !== "USERS" || !page.visible)
                return
            tabletWindow.loadingIndicatorVisible = false
            if ((!apiSuccess || !serverResponseSuccess) && priority === 4)
                tabletWindowProperties.showMessage(true, message, false, true)
        }
    }

    // The dialog's results count only while it is shown.
    Connections {
        target: tabletAdapter
        enabled: forgetDialog.visible
        onOtpSendingSuccess: forgetDialog.otpSendingResult(success, message)
        onOtpIsValid: forgetDialog.otpCheckResult(success, message)
        onPassResetSuccess: forgetDialog.passwordResetResult(success, message)
    }

    // Laid out in page coordinates, over the frame's bars.
    Item {
        id: body
        y: parent ? -parent.y : 0
        width: page.width
        height: page.height

        BackIcon {
            id: backArrow
            objectName: "backArrow"
            x: 30
            y: 130
            width: 60
            height: 60
            touchMargin: 10
            tapEnabled: !messagePopup.visible
            onClicked: {
                tabletAdapter.interruptIdle()
                console.log("back icon on login page clicked")
                tabletAdapter.appBackFromLoginToConfig()
            }
        }

        Text {
            objectName: "loginTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.15 - height / 2
            text: "Vardeon"
            textFormat: Text.PlainText
            font.pixelSize: 70
            font.bold: true
        }

        CanvasComboBox {
            id: userList
            objectName: "userList"
            width: 540
            height: 80
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.30 - height / 2
            visible: !page.forgetPasswordMode
            model: tabletAdapter.users
            displayText: currentIndex < 0 ? "User" : currentText
            onActivated: tabletAdapter.interruptIdle()
        }

        Image {
            objectName: "usersRefreshIcon"
            anchors.left: userList.right
            anchors.leftMargin: 30
            anchors.verticalCenter: userList.verticalCenter
            width: 60
            height: 60
            visible: !page.forgetPasswordMode
            source: "qrc:/Resources/icons/refresh.svg"
            sourceSize.width: width
            sourceSize.height: height

            RMMouseArea {
                anchors.fill: parent
                anchors.margins: -10
                enabled: !messagePopup.visible && !userList.popupVisible
                onClicked: {
                    tabletWindow.loadingIndicatorVisible = true
                    tabletAdapter.interruptIdle()
                    tabletAdapter.getUsers_api()
                }
            }
        }

        RMTextField {
            id: passwordField
            objectName: "passwordField"
            width: userList.width
            height: 80
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: userList.bottom
            anchors.topMargin: 40
            visible: !page.forgetPasswordMode
            enabled: page.userChosen
            label: "Pin/Password"
            password: true
            keyBoardFieldHasIcon: true
            keyboardImage: password ? "qrc:/Resources/icons/eye_open.svg" : "qrc:/Resources/icons/eye_closed.svg"
            onAccepted: page.submitFromKeyboard()
        }

        Text {
            objectName: "passwordHint"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: passwordField.bottom
            anchors.topMargin: 20
            text: "Please select Username before entering the password"
            textFormat: Text.PlainText
            color: "grey"
            font.pixelSize: 24
        }

        RMButtonNew {
            id: submitButton
            objectName: "submitButton"
            width: 300
            height: 80
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: passwordField.bottom
            anchors.topMargin: 100
            text: "Submit"
            textColor: "white"
            buttonColor: "black"
            enabled: !page.forgetPasswordMode && page.userChosen
            clickable: !messagePopup.visible && !tabletWindowProperties.keyboardVisible && !userList.popupVisible
            onClicked: page.submit()
        }

        Row {
            objectName: "forgotLine"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: submitButton.bottom
            anchors.topMargin: 40
            visible: !page.forgetPasswordMode

            Text {
                text: "Forgot your password? "
                textFormat: Text.PlainText
                font.pixelSize: 28
            }

            Text {
                id: clickHere
                objectName: "clickHere"
                text: "Click Here"
                textFormat: Text.PlainText
                font.pixelSize: 28
                font.bold: true

                RMMouseArea {
                    anchors.fill: parent
                    anchors.margins: -10
                    enabled: !messagePopup.visible && !userList.popupVisible
                    onClicked: {
                        tabletAdapter.interruptIdle()
                        if (tabletAdapter.lastInternetDown !== "Internet is Connected")
                            page.showMessage(page.offlineText)
                        else
                            page.forgetPasswordMode = true
                    }
                }
            }
        }

        VersionLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.85 - logoHeight / 2
        }

        // Under the dialog: taps beside it reach neither the page nor its frame.
        RMMouseArea {
            objectName: "forgetPasswordTapCatcher"
            anchors.fill: parent
            visible: page.forgetPasswordMode
        }

        ForgetPasswordDialog {
            id: forgetDialog
            objectName: "forgetPasswordDialog"
            width: body.width - 400
            height: 540
            anchors.centerIn: parent
            visible: page.forgetPasswordMode
            passwordRule: function(text) {
                return tabletAdapter.checkInfoValidity(text, 3)
            }
            onOtpRequested: tabletAdapter.forgotUserPassword(contact)
            onOtpEntered: tabletAdapter.checkOTP(code)
            onNewPasswordEntered: tabletAdapter.resetPassword(newPassword)
            onCloseRequested: page.forgetPasswordMode = false
        }

        RMSingleButtonPopup {
            id: messagePopup
            objectName: "loginMessagePopup"
            anchors.fill: parent
            visible: false
            // Whatever the message was, the entry is not kept.
            onVisibleChanged: {
                if (!visible)
                    passwordField.text = ""
            }
        }
    }
}
