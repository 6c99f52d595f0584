import QtQuick 2.11
import "../Resources"

// Sub-page of the settings page: the installed and offered software versions with the manual
// update and its progress, the automatic-update switch, and the restart and power-off buttons.
// The back arrow returns to the settings list by clearing the settings page's supportPageLoaded.
Rectangle {
    id: generalSettings
    objectName: "GeneralSettingsPage"

    readonly property string upToDateText: "Software is up to date"
    readonly property string offeredVersion: tabletAdapter.newSoftwareVersion.version !== undefined
                                             ? String(tabletAdapter.newSoftwareVersion.version) : ""
    // An offer of the version that already runs is no update.
    readonly property bool offerIsNew: offeredVersion !== "" && offeredVersion !== upToDateText
                                       && offeredVersion !== tabletAdapter.softwareVersion
    // Hidden once the download started, shown again when it failed or the new version is installed.
    property bool downloadStarted: false
    readonly property bool updateButtonShown: tabletAdapter.newVersionReady || (offerIsNew && !downloadStarted)
    readonly property bool progressShown: !updateButtonShown && offerIsNew
    // What the confirmation popup asks about: "restart", "shutdown" or nothing.
    property string pendingAction: ""
    readonly property bool dialogOpen: confirmPopup.visible || tabletWindowProperties.masterPopupVisible

    color: "white"

    function confirmationText(action) {
        if (action === "restart")
            return "Do you want to restart device?"
        if (action === "shutdown")
            return "Do you want to shutdown device?"
        return "Are you sure?"
    }

    function confirm(action) {
        pendingAction = action
        confirmPopup.visible = true
    }

    function runConfirmedAction() {
        if (pendingAction === "restart")
            tabletAdapter.restartDevSig()
        else if (pendingAction === "shutdown")
            tabletAdapter.shutdownDevice()
        pendingAction = ""
    }

    function updateTapped() {
        if (tabletAdapter.newVersionReady) {
            tabletAdapter.restartDevSig()
            return
        }
        if (!tabletAdapter.updateSoftwareManually()) {
            tabletWindowProperties.showMessage(true,
                "The Internet connection appears to be offline, please try again later.", false, true)
            tabletWindowProperties.centerMiddle = true
        }
    }

    Connections {
        target: tabletAdapter
        onNewVerDownloadStarted: generalSettings.downloadStarted = success
        onNewVersionReadyChanged: {
            if (tabletAdapter.newVersionReady)
                generalSettings.downloadStarted = false
        }
    }

    Item {
        id: header
        width: parent.width
        height: 70

        BackIcon {
            objectName: "generalSettingsBack"
            x: 25
            width: 60
            height: 60
            anchors.verticalCenter: parent.verticalCenter
            touchMargin: 10
            tapEnabled: !generalSettings.dialogOpen
            onClicked: {
                tabletAdapter.interruptIdle()
                supportPageLoaded = false
            }
        }
        Text {
            anchors.centerIn: parent
            text: "General Settings"
            textFormat: Text.PlainText
            font.pixelSize: 40
        }
    }

    Rectangle {
        id: headerLine
        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: "black"
    }

    Column {
        id: software
        anchors.top: headerLine.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.9
        spacing: 30

        Text {
            text: "Software"
            textFormat: Text.PlainText
            font.pixelSize: 35
            font.bold: true
        }

        Rectangle {
            width: parent.width
            height: 100
            border.color: "black"
            border.width: 1
            Row {
                x: 30
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: "Installed version: "
                    textFormat: Text.PlainText
                    font.pixelSize: 32
                }
                Text {
                    objectName: "installedVersion"
                    text: tabletAdapter.softwareVersion
                    textFormat: Text.PlainText
                    font.pixelSize: 32
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 100
            border.color: "black"
            border.width: 1
            Row {
                x: 30
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: "New version: "
                    textFormat: Text.PlainText
                    font.pixelSize: 32
                }
                Text {
                    objectName: "offeredVersion"
                    text: generalSettings.offerIsNew ? generalSettings.offeredVersion : generalSettings.upToDateText
                    textFormat: Text.PlainText
                    font.pixelSize: 32
                }
            }

            RMButtonNew {
                objectName: "updateButton"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 200
                height: 70
                visible: generalSettings.updateButtonShown
                text: tabletAdapter.newVersionReady ? "Reboot" : "Update Now"
                textColor: "white"
                buttonColor: "black"
                fontSize: 28
                clickable: !generalSettings.dialogOpen
                onClicked: generalSettings.updateTapped()
            }

            Row {
                objectName: "updateProgress"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 15
                visible: generalSettings.progressShown

                Rectangle {
                    objectName: "updateProgressBar"
                    // The updater reports percent, 0 to 100.
                    readonly property real fraction: Math.max(0, Math.min(100, tabletAdapter.updateProgress)) / 100
                    width: 300
                    height: 30
                    anchors.verticalCenter: parent.verticalCenter
                    border.color: "black"
                    border.width: 1
                    Rectangle {
                        width: parent.width * parent.fraction
                        height: parent.height
                        color: "black"
                    }
                }
                Text {
                    objectName: "updateProgressText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: Math.round(tabletAdapter.updateProgress) + " %"
                    textFormat: Text.PlainText
                    font.pixelSize: 30
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 100
            border.color: "black"
            border.width: 1
            Row {
                x: 30
                anchors.verticalCenter: parent.verticalCenter
                spacing: 20
                Image {
                    width: 50
                    height: 50
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:/Resources/icons/refresh.svg"
                    sourceSize.width: width
                    sourceSize.height: height
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Auto Update"
                    textFormat: Text.PlainText
                    font.pixelSize: 32
                }
            }
            RMSwitch {
                objectName: "autoUpdateSwitch"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                active: tabletAdapter.autoUpdate !== 0
                clickable: !generalSettings.dialogOpen
                onToggled: tabletAdapter.autoUpdateChanged(active)
            }
        }
    }

    Row {
        anchors.top: software.bottom
        anchors.topMargin: 80
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 60

        RMButtonNew {
            objectName: "restartButton"
            width: 300
            height: 80
            text: "Restart"
            textColor: "white"
            buttonColor: "black"
            fontSize: 34
            fontBold: true
            horizontalIconEnabled: true
            horizontalIconSource: "qrc:/Resources/icons/restart_white.svg"
            clickable: !generalSettings.dialogOpen
            onClicked: generalSettings.confirm("restart")
        }
        RMButtonNew {
            objectName: "powerOffButton"
            width: 300
            height: 80
            text: "Power off"
            textColor: "white"
            buttonColor: "black"
            fontSize: 34
            fontBold: true
            horizontalIconEnabled: true
            horizontalIconSource: "qrc:/Resources/icons/power_white.svg"
            clickable: !generalSettings.dialogOpen
            onClicked: generalSettings.confirm("shutdown")
        }
    }

    RMDoubleButtonPopup {
        id: confirmPopup
        objectName: "confirmPopup"
        anchors.fill: parent
        visible: false
        popupBody: generalSettings.confirmationText(generalSettings.pendingAction)
        popupAccepted: generalSettings.runConfirmedAction
    }
}
