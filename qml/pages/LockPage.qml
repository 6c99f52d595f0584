import QtQuick 2.11
import "../Resources"

// The PIN pad over every page while the screen is locked; the sleep screen covers it while the
// device sleeps. The fourth digit goes to the facade at once, which counts failed attempts; from
// the third failure on the user button offers the data wipe instead of switching the user. While
// the wait the facade imposes after repeated failures runs, the pad takes no digit.
Rectangle {
    id: page
    objectName: "LockPage"

    readonly property int pinLength: 4
    readonly property int attempts: tabletAdapter.unlockAttempts
    readonly property bool lockedDown: attempts >= 3
    readonly property int waitSeconds: tabletAdapter.unlockWaitSeconds
    readonly property bool waiting: waitSeconds > 0
    readonly property int unsentOrders: tabletAdapter.pendingPrescriptionCount + tabletAdapter.pendingAdmissionCount
    readonly property bool dialogOpen: sleepScreen.visible || confirmPopup.visible

    property string passcode: ""
    readonly property int enteredCharsCount: passcode.length
    property bool hidePass: true
    // The action the confirmation popup asks about: "switch", "restart" or "reset".
    property string pendingAction: ""

    property string machineNo: ""
    property string userName: ""
    property string placeText: ""

    color: "black"

    function orNA(text) {
        return text ? text : "N/A"
    }

    function readTexts() {
        machineNo = orNA(tabletAdapter.getSettingsvalue("MACHINE_NO"))
        userName = orNA(tabletAdapter.getSettingsvalue("USER_NAME"))
        placeText = [orNA(tabletAdapter.getSettingsvalue("STORE_NAME")),
                     orNA(tabletAdapter.getSettingsvalue("FACILITY_NAME")),
                     orNA(tabletAdapter.getSettingsvalue("UNIT_NAME"))].join(" - ")
    }

    function addDigit(digit) {
        if (waiting || passcode.length >= pinLength)
            return
        passcode += digit
        if (passcode.length < pinLength)
            return
        var pin = passcode
        passcode = ""
        tabletAdapter.unlockScreen(pin)
    }

    function removeDigit() {
        passcode = passcode.slice(0, -1)
    }

    function wipeQuestion() {
        var text = "Proceeding with this option will Erase all the data from the device & factory reset the device, please contact support before proceeding."
        if (unsentOrders > 0)
            text += "\n" + (unsentOrders === 1 ? "1 order has" : unsentOrders + " orders have") + " not been sent yet and will be lost."
        return text + "\n\nDo you still want to continue?"
    }

    function question(action) {
        if (action === "switch")
            return "Do you want to switch to a different user?"
        if (action === "reset")
            return wipeQuestion()
        if (action === "restart")
            return "Do you want to restart device?"
        return "Are you sure?"
    }

    // The corner buttons have told the facade of the activity already.
    function confirm(action) {
        pendingAction = action
        confirmPopup.visible = true
    }

    function confirmed() {
        if (pendingAction === "switch")
            tabletAdapter.changeUser()
        else if (pendingAction === "reset")
            tabletAdapter.eraseAllData()
        else if (pendingAction === "restart")
            tabletAdapter.restartDevSig()
    }

    Component.onCompleted: readTexts()
    onWaitingChanged: passcode = ""
    onVisibleChanged: {
        passcode = ""
        if (visible)
            readTexts()
    }

    // Nothing under the lock page takes a tap.
    RMMouseArea {
        anchors.fill: parent
    }

    Text {
        objectName: "lockMachineNo"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 50
        text: "Machine No. " + page.machineNo
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 32
    }

    RMButtonNew {
        id: userButton
        objectName: "lockUserButton"
        anchors.right: parent.right
        anchors.rightMargin: 40
        y: 30
        width: 320
        height: 80
        text: page.lockedDown ? "Reset" : page.userName
        fontSize: 28
        textColor: "white"
        buttonColor: "black"
        borderWidth: 1
        horizontalIconEnabled: true
        horizontalIconSource: "qrc:/Resources/icons/user_white.svg"
        clickable: !page.dialogOpen
        onClicked: page.confirm(page.lockedDown ? "reset" : "switch")
    }

    // Gone once the device is locked down; the failed attempts survive a restart.
    RMButtonNew {
        objectName: "lockRestartButton"
        anchors.right: userButton.right
        anchors.top: userButton.bottom
        anchors.topMargin: 50
        width: userButton.width
        height: 80
        visible: !page.lockedDown
        text: "Restart"
        fontSize: 28
        textColor: "white"
        buttonColor: "black"
        borderWidth: 1
        clickable: !page.dialogOpen
        onClicked: page.confirm("restart")
    }

    Text {
        objectName: "lockBatteryText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: page.height * 0.15 - height / 2
        visible: tabletAdapter.batteryPercentage <= 15
        text: "Your Device Battery is Low, Please Connect the Charger."
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 32
    }

    Text {
        id: enterText
        objectName: "lockEnterText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: page.height * 0.30 - height / 2
        text: page.waiting ? "Try again in " + page.waitSeconds + " seconds" : "Enter passcode"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 40
    }

    Row {
        id: markers
        objectName: "pinMarkers"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: enterText.bottom
        anchors.topMargin: 40
        spacing: 40

        Repeater {
            model: page.pinLength
            Rectangle {
                objectName: "pinMarker" + index
                readonly property bool entered: index < page.enteredCharsCount
                width: 50
                height: 50
                radius: 25
                color: entered && page.hidePass ? "white" : "black"
                border.color: "white"
                border.width: 2

                Text {
                    anchors.centerIn: parent
                    visible: parent.entered && !page.hidePass
                    text: visible ? page.passcode.charAt(index) : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 32
                }
            }
        }
    }

    Text {
        objectName: "pinShowHide"
        anchors.left: markers.right
        anchors.leftMargin: 50
        anchors.verticalCenter: markers.verticalCenter
        text: page.hidePass ? "Show" : "Hide"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 30
        font.underline: true

        RMMouseArea {
            anchors.fill: parent
            anchors.margins: -15
            enabled: !page.dialogOpen
            onClicked: {
                tabletAdapter.interruptIdle()
                page.hidePass = !page.hidePass
            }
        }
    }

    Grid {
        objectName: "pinPad"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: markers.bottom
        anchors.topMargin: 80
        columns: 3
        spacing: 30

        Repeater {
            model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", "\u2190"]

            Item {
                width: 120
                height: 120

                RMButtonNew {
                    objectName: modelData === "\u2190" ? "pinKeyBack" : "pinKey" + modelData
                    anchors.fill: parent
                    visible: modelData !== ""
                    backgroundradius: width / 2
                    text: modelData
                    fontSize: 50
                    textColor: "white"
                    buttonColor: "black"
                    borderWidth: 2
                    clickAnimation: true
                    clickable: !page.dialogOpen
                    onClicked: {
                        if (modelData === "\u2190")
                            page.removeDigit()
                        else
                            page.addDigit(modelData)
                    }
                }
            }
        }
    }

    Text {
        objectName: "lockSupportMessage"
        anchors.horizontalCenter: parent.horizontalCenter
        y: page.height * 0.80
        width: page.width - 200
        visible: page.attempts > 0
        text: tabletAdapter.supportMessage
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 30
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    Text {
        objectName: "lockPlaceText"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        text: page.placeText
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 28
    }

    RMDoubleButtonPopup {
        id: confirmPopup
        objectName: "lockConfirmPopup"
        anchors.fill: parent
        visible: false
        popupBody: page.question(page.pendingAction)
        popupAccepted: page.confirmed
    }

    ScreenDoubleLock {
        id: sleepScreen
        anchors.fill: parent
        visible: tabletAdapter.screenDoubleLock
    }
}
