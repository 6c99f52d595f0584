import QtQuick 2.11

// The status line of the main window and of the framed pages: the store name, the Wi-Fi and
// cloud icons, the address text, the battery icon and the battery level. The framed pages show
// the address text first, before the store name.
Rectangle {
    id: bar

    property string storeName: "N/A"
    // Read the store name from the settings when built (the framed pages set it themselves).
    property bool readStoreName: true
    property bool toggleTextFirst: false

    color: "white"
    border.color: "black"
    border.width: 1

    Text {
        id: leadingToggleText
        objectName: "statusLeadingToggleText"
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: bar.toggleTextFirst ? implicitWidth : 0
        visible: bar.toggleTextFirst
        text: tabletAdapter.toggleText
        textFormat: Text.PlainText
        font.pixelSize: 26
    }

    Text {
        objectName: "statusStoreName"
        anchors.left: leadingToggleText.right
        anchors.leftMargin: bar.toggleTextFirst && leadingToggleText.text !== "" ? 20 : 0
        anchors.right: icons.left
        anchors.verticalCenter: parent.verticalCenter
        text: bar.storeName
        textFormat: Text.PlainText
        font.pixelSize: 28
        elide: Text.ElideRight
    }

    Row {
        id: icons
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 20

        Image {
            objectName: "statusWiFiIcon"
            width: 40
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            source: tabletAdapter.operatingWiFi.icon ? tabletAdapter.operatingWiFi.icon : ""
            sourceSize.width: width
            sourceSize.height: height
        }
        Image {
            objectName: "statusCloudIcon"
            width: 40
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            source: tabletAdapter.cloudIcon
            sourceSize.width: width
            sourceSize.height: height
        }
        Text {
            objectName: "statusToggleText"
            anchors.verticalCenter: parent.verticalCenter
            visible: !bar.toggleTextFirst
            text: tabletAdapter.toggleText
            textFormat: Text.PlainText
            font.pixelSize: 26
        }
        Image {
            objectName: "statusBatteryIcon"
            width: 60
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            source: tabletAdapter.batteryIcon
            sourceSize.width: width
            sourceSize.height: height
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "statusBatteryPercentage"
                text: tabletAdapter.batteryPercentage
                textFormat: Text.PlainText
                font.pixelSize: 26
            }
            Text {
                text: "%"
                textFormat: Text.PlainText
                font.pixelSize: 26
            }
        }
    }

    Component.onCompleted: {
        if (!readStoreName)
            return
        var name = tabletAdapter.getSettingsvalue("STORE_NAME")
        storeName = name ? name : "N/A"
    }
}
