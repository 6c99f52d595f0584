import QtQuick 2.11

// The unit menu of the list pages: "All Units" followed by the given units, one row 80 high,
// the selected row black with white text. It never grows past maximumHeight; longer lists
// scroll. A tap on a row emits chosen(unit); the page closes the menu.
Rectangle {
    id: menu

    property var units: []
    property string selectedUnit: "All Units"
    property real maximumHeight: 800
    readonly property var entries: ["All Units"].concat(units)

    signal chosen(string unit)

    width: 350
    height: Math.min(entries.length * 80 + 2, maximumHeight)
    color: "white"
    border.color: "black"
    border.width: 1

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: 1
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: menu.entries
        delegate: Rectangle {
            width: list.width
            height: 80
            color: modelData === menu.selectedUnit ? "black" : "white"
            Text {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                verticalAlignment: Text.AlignVCenter
                text: modelData
                textFormat: Text.PlainText
                color: modelData === menu.selectedUnit ? "white" : "black"
                font.pixelSize: 30
                elide: Text.ElideRight
            }
            RMMouseArea {
                objectName: "unitMenuRow" + index
                anchors.fill: parent
                onClicked: menu.chosen(modelData)
            }
        }
    }
}
