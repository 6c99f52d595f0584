import QtQuick 2.11
import QtTest 1.2
import "qrc:/Resources"

// Every common widget once, on the panel's size, for the screenshot.
Item {
    id: root
    width: 1404
    height: 1872

    Rectangle {
        id: gallery
        anchors.fill: parent
        color: "white"

        Column {
            x: 40
            y: 40
            spacing: 30

            Row {
                spacing: 30
                RMButtonNew { width: 300; height: 80; text: "Submit"; buttonColor: "black"; textColor: "white" }
                RMButtonNew { width: 300; height: 80; text: "Cancel"; borderWidth: 1 }
                RMButtonNew { width: 300; height: 80; text: "Disabled"; borderWidth: 1; enabled: false }
                RMButtonNew {
                    width: 300; height: 80; text: "Lock"; borderWidth: 1
                    horizontalIconEnabled: true; horizontalIconSource: "qrc:/Resources/icons/App_lock.png"
                }
            }
            Row {
                spacing: 30
                RMSwitch { width: 125; height: 60; active: true }
                RMSwitch { width: 125; height: 60; active: false }
                RMCheckBox { text: "Print a copy"; checked: true }
                RMCheckBox { text: "Partly"; tristate: true; checkState: Qt.PartiallyChecked }
                Rectangle {
                    width: 300; height: 100; color: "black"
                    RMCheckBox { anchors.centerIn: parent; text: "White"; textColorBlack: false; checked: true }
                }
            }
            Row {
                spacing: 30
                RMTextField { width: 500; height: 80; label: "Pin/Password"; password: true; keyBoardFieldHasIcon: true; keyboardImage: "qrc:/Resources/icons/checkmark_black.png" }
                CanvasComboBox { width: 500; height: 80; model: ["North", "South"]; displayText: "Select Unit" }
            }
            Row {
                spacing: 30
                LoadingIndicator { width: 200; height: 100 }
                LoadingIndicator { width: 200; height: 100; color: "white"; notchDefaulColor: "black"; activeIndex: 2 }
                SettingsItem {
                    width: 800; height: 100; headerText: "Wi-Fi"; subHeaderText: "Configure Wi-Fi settings"
                    elementImage: "qrc:/Resources/icons/settings_darkldpi.png"; itemContainSwitch: true; switchState: true
                }
            }
            Row {
                spacing: 30
                RMCalender { width: 600; height: 560 }
                Column {
                    spacing: 20
                    RMDrawerListItem { width: 275; text: "Dashboard"; iconSource: "qrc:/Resources/icons/menu_dashboard.svg"; itemIndex: 0; listCurrentIndex: 0 }
                    RMDrawerListItem { width: 275; text: "Resident"; iconSource: "qrc:/Resources/icons/menu_resident.svg"; itemIndex: 1; listCurrentIndex: 0 }
                    RMDrawerListItem { width: 150; text: "Binder"; iconSource: "qrc:/Resources/icons/menu_binder.svg"; itemIndex: 2; listCurrentIndex: 0 }
                }
            }
        }

        RMNotificationBubble {
            y: 1250
            notificationBody: "All your data will be erased including configuration key and login credentials\n\nAre You sure ?"
            hasEraseButton: true
        }
    }

    TestCase {
        name: "Gallery"
        when: windowShown

        function test_screenshot() {
            verify(harness.saveScreenshot(gallery, "widget-gallery") !== "")
            compare(harness.takeQmlWarnings(), [])
        }
    }
}
