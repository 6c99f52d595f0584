import QtQuick 2.11
import "../Resources"

// The frame of the pages shown before login: a top bar with date and time, machine number,
// facility and unit and a settings icon that opens the Wi-Fi page over the whole frame; the
// page's content; and the status bar.
Rectangle {
    id: frame

    default property alias content: contentArea.data
    property bool supportPageLoaded: false
    property bool settingsIconVisible: true
    property string machineNo: ""
    property string facilityName: ""
    property string unitName: ""
    property string storeName: ""

    color: "white"

    function updateWireFrameInfo(defaultValue) {
        machineNo = tabletAdapter.getSettingsvalue("MACHINE_NO")
        facilityName = tabletAdapter.getSettingsvalue("FACILITY_NAME")
        unitName = tabletAdapter.getSettingsvalue("UNIT_NAME")
        var store = tabletAdapter.getSettingsvalue("STORE_NAME")
        storeName = store ? store : defaultValue
    }

    onSupportPageLoadedChanged: {
        if (!supportPageLoaded)
            supportLoader.source = ""
    }

    Item {
        id: topBar
        width: parent.width
        height: 110

        Column {
            anchors.left: parent.left
            anchors.leftMargin: 30
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "frameDate"
                text: tabletAdapter.currentDateTime.date ? convertDMY2MDY(tabletAdapter.currentDateTime.date, "/", "/", 0, 1, 2) : ""
                textFormat: Text.PlainText
                font.pixelSize: 28
            }
            Text {
                objectName: "frameTime"
                text: tabletAdapter.currentDateTime.time ? tabletAdapter.currentDateTime.time : ""
                textFormat: Text.PlainText
                font.pixelSize: 28
            }
        }

        Column {
            anchors.centerIn: parent
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: frame.machineNo !== ""
                Text {
                    text: "Machine No. "
                    textFormat: Text.PlainText
                    font.pixelSize: 30
                }
                Text {
                    objectName: "frameMachineNo"
                    text: frame.machineNo
                    textFormat: Text.PlainText
                    font.pixelSize: 30
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: frame.facilityName !== "" && frame.unitName !== ""
                Text {
                    objectName: "frameFacility"
                    text: frame.facilityName
                    textFormat: Text.PlainText
                    font.pixelSize: 26
                }
                Text {
                    text: "-"
                    textFormat: Text.PlainText
                    font.pixelSize: 26
                }
                Text {
                    objectName: "frameUnit"
                    text: frame.unitName
                    textFormat: Text.PlainText
                    font.pixelSize: 26
                }
            }
        }

        Image {
            objectName: "frameSettingsIcon"
            anchors.right: parent.right
            anchors.rightMargin: 30
            anchors.verticalCenter: parent.verticalCenter
            width: 60
            height: 60
            visible: frame.settingsIconVisible
            source: "qrc:/Resources/icons/settings_darkldpi.png"
            sourceSize.width: width
            sourceSize.height: height
            RMMouseArea {
                anchors.fill: parent
                onClicked: {
                    frame.supportPageLoaded = true
                    supportLoader.source = "qrc:/pages/WiFiPage.qml"
                }
            }
        }
    }

    Item {
        id: contentArea
        anchors.top: topBar.bottom
        anchors.bottom: bottomBar.top
        width: parent.width
    }

    StatusBar {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 60
        readStoreName: false
        storeName: frame.storeName
        toggleTextFirst: true
    }

    Loader {
        id: supportLoader
        objectName: "frameSupportLoader"
        anchors.fill: parent
        z: 10
    }
}
