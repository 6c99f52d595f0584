import QtQuick 2.11

// A counter tile of the dashboard: a label and a sub-label in the top quarter, a thin line, and
// the value below in large bold figures. Half opacity when disabled; a tap while clickable
// emits clicked.
Rectangle {
    id: tile

    property string label: ""
    property string subLabel: ""
    property string value: ""
    property bool clickable: true

    signal clicked()

    color: "white"
    border.color: "grey"
    border.width: 1
    opacity: enabled ? 1.0 : 0.5

    Column {
        id: labels
        x: 20
        width: parent.width - 40
        height: parent.height / 4
        topPadding: 15

        Text {
            objectName: "tileLabel"
            width: parent.width
            text: tile.label
            textFormat: Text.PlainText
            font.pixelSize: 30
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
    }

    Rectangle {
        id: line
        anchors.top: labels.bottom
        x: 20
        width: parent.width - 40
        height: 1
        color: "grey"
    }

    Text {
        objectName: "tileValue"
        anchors.top: line.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: tile.value
        textFormat: Text.PlainText
        font.pixelSize: 90
        font.bold: true
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 30
    }

    RMMouseArea {
        anchors.fill: parent
        enabled: tile.clickable
        onClicked: tile.clicked()
    }
}
