import QtQuick 2.11

// A row of the settings lists: image, bold header over a sub-header, and at the right either a
// button image (with a busy indicator while isLoading) or a switch.
Item {
    id: item

    property string headerText: ""
    property string subHeaderText: ""
    property url elementImage: ""
    property url elementButton: ""
    property bool itemContainSwitch: false
    property bool switchState: false
    property bool switchClickable: true
    property bool isLoading: false
    property color headerColor: "black"
    property color subHeaderColor: "grey"
    property int headerFontSize: 35
    property int subHeaderFontSize: 25
    property real itemsChildrenMargins: 10

    signal switchToggled(bool state)

    width: 300
    height: 50
    opacity: enabled ? 1.0 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "white"
        border.color: "black"
        border.width: 1
    }

    Image {
        id: image
        x: item.itemsChildrenMargins
        width: item.width / 10
        height: item.height - 2 * item.itemsChildrenMargins
        anchors.verticalCenter: parent.verticalCenter
        source: item.elementImage
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }

    Column {
        anchors.left: image.right
        anchors.leftMargin: item.itemsChildrenMargins
        anchors.right: trailing.left
        anchors.rightMargin: item.itemsChildrenMargins
        anchors.verticalCenter: parent.verticalCenter

        Text {
            width: parent.width
            text: item.headerText
            textFormat: Text.PlainText
            color: item.headerColor
            font.pixelSize: item.headerFontSize
            font.bold: true
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: item.subHeaderText
            textFormat: Text.PlainText
            color: item.subHeaderColor
            font.pixelSize: item.subHeaderFontSize
            elide: Text.ElideRight
        }
    }

    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: item.itemsChildrenMargins
        anchors.verticalCenter: parent.verticalCenter
        spacing: item.itemsChildrenMargins

        LoadingIndicator {
            objectName: "settingsItemBusy"
            visible: !item.itemContainSwitch && item.isLoading
            width: 150
            height: item.height * 0.45
            color: "white"
            notchDefaulColor: "black"
            anchors.verticalCenter: parent.verticalCenter
        }

        Image {
            visible: !item.itemContainSwitch
            width: height
            height: item.height * 0.45
            anchors.verticalCenter: parent.verticalCenter
            source: item.itemContainSwitch ? "" : item.elementButton
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
        }

        RMSwitch {
            objectName: "settingsItemSwitch"
            visible: item.itemContainSwitch
            width: 125
            height: item.height * 0.5
            anchors.verticalCenter: parent.verticalCenter
            active: item.switchState
            clickable: item.switchClickable
            onToggled: item.switchToggled(active)
        }
    }
}
