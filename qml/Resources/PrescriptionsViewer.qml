import QtQuick 2.11
import "recordtext.js" as RecordText

// The opened resident's order pages, 2 x 3 at a time, paged by arrows that show only when
// there are more than six pages. With no page it says so. A tap on a page emits
// tileClicked(index); downloaded(key) reloads the images of the pages with that page-info code.
Item {
    id: viewer

    property var orders: []
    // "file:///" + the data folder, before "forms/".
    property string formsRoot: ""
    property bool tilesEnabled: true
    property bool tapEnabled: true
    property alias firstIndex: grid.firstIndex

    signal tileClicked(int index)
    signal downloaded(string key)

    // "page_address", or "pageAddress" of an archived page the server never knew; "N/A" for none.
    function pageAddressOf(entry) {
        if (!entry)
            return "N/A"
        return RecordText.orNA(RecordText.isEmpty(entry.page_address) ? entry.pageAddress : entry.page_address)
    }

    function imageSourceOf(entry) {
        return entry && entry.imagePath ? formsRoot + "forms/" + entry.imagePath : ""
    }

    onOrdersChanged: grid.position()

    PagedGrid {
        id: grid
        objectName: "ordersGrid"
        anchors.fill: parent
        visible: count > 0
        rows: 2
        columns: 3
        arrowsVisible: count > 6
        tapEnabled: viewer.tapEnabled
        model: viewer.orders

        delegate: Item {
            width: grid.cellWidth
            height: grid.cellHeight

            PrescriptionViewerItem {
                id: tile
                objectName: "orderTile" + index
                anchors.fill: parent
                anchors.margins: 10
                entry: modelData
                pageAddress: viewer.pageAddressOf(modelData)
                imageSource: viewer.imageSourceOf(modelData)
                enabled: viewer.tilesEnabled
                opacity: enabled ? 1.0 : 0.5

                Connections {
                    target: viewer
                    onDownloaded: {
                        if (key !== "" && key === tile.entry.page_info_code)
                            tile.reloadImage()
                    }
                }

                RMMouseArea {
                    anchors.fill: parent
                    enabled: viewer.tapEnabled
                    onClicked: viewer.tileClicked(index)
                }
            }
        }
    }

    Column {
        objectName: "noOrdersView"
        anchors.centerIn: parent
        visible: grid.count === 0
        spacing: 15
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            height: 200
            source: "qrc:/Resources/icons/no_order_availableldpi.png"
            sourceSize.width: width
            sourceSize.height: height
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No Orders Available"
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 50
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Click on \"Add New Drug\" to add new orders."
            textFormat: Text.PlainText
            font.pixelSize: 30
        }
    }
}
