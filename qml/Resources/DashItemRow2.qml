import QtQuick 2.11

// A shortcut tile of the dashboard: an icon with the value beside it in the top 40 %, then the
// bold label, a sub-label and a mini-label. Half opacity when disabled; a tap while clickable
// emits clicked.
Rectangle {
    id: tile

    property string label: ""
    property string subLabel: ""
    property string miniLabel: ""
    property string value: ""
    property url iconSource: ""
    property bool clickable: true

    signal clicked()

    color: "white"
    border.color: "grey"
    border.width: 1
    opacity: enabled ? 1.0 : 0.5

    Item {
        id: top
        width: parent.width
        height: parent.height * 0.4

        Image {
            id: icon
            x: 20
            y: 20
            width: parent.width * 0.6 - 20
            height: parent.height - 20
            source: tile.iconSource
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
            horizontalAlignment: Image.AlignLeft
        }
        Text {
            objectName: "tileValue"
            anchors.left: icon.right
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: icon.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: tile.value
            textFormat: Text.PlainText
            font.pixelSize: 60
            font.bold: true
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 20
        }
    }

    Column {
        anchors.top: top.bottom
        anchors.topMargin: 20
        x: 20
        width: parent.width - 40
        spacing: 8

        Text {
            objectName: "tileLabel"
            width: parent.width
            text: tile.label
            textFormat: Text.PlainText
            font.pixelSize: 30
            font.bold: true
            elide: Text.ElideRight
        }
        Text {
            objectName: "tileSubLabel"
            width: parent.width
            text: tile.subLabel
            textFormat: Text.PlainText
            color: "grey"
            font.pixelSize: 25
            elide: Text.ElideRight
        }
        Text {
            objectName: "tileMiniLabel"
            width: parent.width
            text: tile.miniLabel
            textFormat: Text.PlainText
            font.pixelSize: 25
            elide: Text.ElideRight
        }
    }

    RMMouseArea {
        anchors.fill: parent
        enabled: tile.clickable
        onClicked: tile.clicked()
    }
}
