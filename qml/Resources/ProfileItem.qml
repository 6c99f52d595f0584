import QtQuick 2.11

// A row of the profile page: an icon, a grey header over the value, and an optional button icon
// at the right. A tap while clickable emits clicked.
Item {
    id: row

    property url iconSource: ""
    property string headerText: ""
    property string valueText: ""
    property url buttonIconSource: ""
    property bool clickable: false

    signal clicked()

    Image {
        id: icon
        width: 60
        height: 60
        anchors.verticalCenter: parent.verticalCenter
        source: row.iconSource
        sourceSize.width: width
        sourceSize.height: height
    }

    Column {
        anchors.left: icon.right
        anchors.leftMargin: 30
        anchors.right: button.left
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        Text {
            width: parent.width
            text: row.headerText
            textFormat: Text.PlainText
            color: "grey"
            font.pixelSize: 25
        }
        Text {
            objectName: "profileValue"
            width: parent.width
            text: row.valueText
            textFormat: Text.PlainText
            font.pixelSize: 35
            elide: Text.ElideRight
        }
    }

    Image {
        id: button
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: row.buttonIconSource.toString() !== "" ? 50 : 0
        height: 50
        visible: width > 0
        source: row.buttonIconSource
        sourceSize.width: 50
        sourceSize.height: 50
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "grey"
    }

    RMMouseArea {
        anchors.fill: parent
        enabled: row.clickable
        onClicked: row.clicked()
    }
}
