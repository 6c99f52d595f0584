import QtQuick 2.11
import "../Resources"

// The settings section of the main window: entries to switch the user, reset or reconfigure the
// device and open the Wi-Fi, local printer and general settings pages, and a "Logout" button.
// A sub-page is shown in supportPageLoader instead of the list while supportPageLoaded is true;
// sub-pages close themselves by setting supportPageLoaded to false.
RMPage {
    id: settingsPage
    objectName: "SettingsPage"

    property bool supportPageLoaded: false
    // The entry whose action is running (its busy indicator shows).
    property string busyEntry: ""
    readonly property bool dialogOpen: tabletWindowProperties.masterPopupVisible || popupVisible

    readonly property var entries: [
        { name: "changeUser", header: "Change User", subHeader: "Switch to another user",
          icon: "qrc:/Resources/icons/settings_change_user.svg" },
        { name: "factoryReset", header: "Factory Reset", subHeader: "Delete your account completely",
          icon: "qrc:/Resources/icons/settings_factory_reset.svg" },
        { name: "reconfigure", header: "Reconfigure", subHeader: "Configure your credentials",
          icon: "qrc:/Resources/icons/settings_reconfigure.svg" },
        { name: "wifi", header: "Wi-Fi", subHeader: "Configure Wi-Fi settings",
          icon: "qrc:/Resources/icons/settings_wifi.svg" },
        { name: "localPrinter", header: "Local Printer", subHeader: "Configure Local Printer settings",
          icon: "qrc:/Resources/icons/settings_printer.svg" },
        { name: "generalSettings", header: "General settings", subHeader: "Configure device settings",
          icon: "qrc:/Resources/icons/settings_general.svg" }
    ]

    // The main window calls this each time it shows the section: back to the list.
    function onFakeCompleted() {
        supportPageLoaded = false
    }

    onSupportPageLoadedChanged: {
        if (!supportPageLoaded)
            supportPageLoader.source = ""
    }

    // The destructive entries need their code in the user's rights, with anything but "N".
    function grants(code) {
        var permission = tabletAdapter.accessRoles[code]
        return typeof permission === "string" && permission !== "" && permission !== "N"
    }

    function entryEnabled(name) {
        if (name === "factoryReset")
            return grants("SETTINGFACTRESET")
        if (name === "reconfigure")
            return grants("SETTINGRECONFIG")
        if (name === "wifi")
            return tabletAdapter.accessRoles["SETTINGWIFI"] !== "N"
        return true
    }

    function openSupportPage(url) {
        supportPageLoaded = true
        supportPageLoader.source = url
    }

    function ask(message, withEraseSymbol, onYes) {
        tabletWindowProperties.showMessage(false, message, withEraseSymbol, true)
        tabletWindowProperties.acceptCallback = onYes
    }

    function reconfigureQuestion() {
        var unsent = tabletAdapter.pendingPrescriptionCount + tabletAdapter.pendingAdmissionCount
        var loss = ""
        if (unsent > 0)
            loss = "\n" + unsent + (unsent === 1 ? " unsent order" : " unsent orders") + " will be deleted."
        return "You will be logged out to change the configuration" + loss + "\n\nAre You sure ?"
    }

    function entryTapped(name) {
        tabletAdapter.interruptIdle()
        if (name === "changeUser") {
            ask("You will be logged out to change the user\n\nAre You sure ?", false,
                function() { tabletAdapter.changeUser() })
        } else if (name === "factoryReset") {
            ask("All your data will be erased including configuration key and login credentials\n\nAre You sure ?",
                true, function() {
                    settingsPage.busyEntry = name
                    tabletAdapter.deviceFactoryReset()
                })
        } else if (name === "reconfigure") {
            ask(reconfigureQuestion(), false, function() {
                settingsPage.busyEntry = name
                tabletAdapter.reconfigureDevice()
            })
        } else if (name === "wifi") {
            openSupportPage("qrc:/pages/WiFiPage.qml")
        } else if (name === "localPrinter") {
            openSupportPage("qrc:/pages/PrinterPage.qml")
        } else if (name === "generalSettings") {
            openSupportPage("qrc:/pages/GeneralSettingsPage.qml")
        }
    }

    contentItem: Item {
        Column {
            id: entryList
            objectName: "settingsEntries"
            visible: !settingsPage.supportPageLoaded
            anchors.horizontalCenter: parent.horizontalCenter
            y: 40
            width: parent.width * 0.9
            spacing: 50

            Repeater {
                model: settingsPage.entries
                SettingsItem {
                    objectName: modelData.name + "Entry"
                    width: entryList.width
                    height: 100
                    enabled: settingsPage.entryEnabled(modelData.name)
                    headerText: modelData.header
                    subHeaderText: modelData.subHeader
                    elementImage: modelData.icon
                    elementButton: "qrc:/Resources/icons/arrow_next.svg"
                    isLoading: settingsPage.busyEntry === modelData.name
                    RMMouseArea {
                        anchors.fill: parent
                        enabled: !settingsPage.dialogOpen
                        onClicked: settingsPage.entryTapped(modelData.name)
                    }
                }
            }

            Item {
                width: parent.width
                height: 30
            }

            RMButtonNew {
                objectName: "logoutButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 300
                height: 80
                text: "Logout"
                textColor: "white"
                buttonColor: "black"
                fontBold: true
                clickable: !settingsPage.dialogOpen
                onClicked: settingsPage.askLogout()
            }
        }

        Loader {
            id: supportPageLoader
            objectName: "supportPageLoader"
            anchors.fill: parent
            visible: settingsPage.supportPageLoaded
        }
    }
}
