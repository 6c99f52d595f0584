import QtQuick 2.11
import "recordtext.js" as RecordText

// One order page of the opened resident: date and time at the top, the page image, the cloud
// icon and the page address at the bottom. A page image that does not load shows the loading
// placeholder; reloadImage() tries the same file again (after its download).
Rectangle {
    id: tile

    property var entry: ({})
    property string imageSource: ""
    property string pageAddress: "N/A"

    function reloadImage() {
        pageImage.source = ""
        pageImage.source = Qt.binding(function() { return tile.imageSource })
    }

    radius: 10
    color: pageImage.status === Image.Ready ? "lightgrey" : "white"
    border.color: "black"
    border.width: 1

    Text {
        objectName: "tileDate"
        x: 15
        y: 10
        text: RecordText.isoToMonthFirst(tile.entry.patient_date)
        textFormat: Text.PlainText
        font.pixelSize: 20
    }
    Text {
        objectName: "tileTime"
        anchors.right: parent.right
        anchors.rightMargin: 15
        y: 10
        text: RecordText.orNA(tile.entry.patient_time)
        textFormat: Text.PlainText
        font.pixelSize: 20
    }

    Image {
        id: pageImage
        objectName: "tilePageImage"
        anchors.fill: parent
        anchors.topMargin: 45
        anchors.bottomMargin: 60
        anchors.leftMargin: 15
        anchors.rightMargin: 15
        fillMode: Image.PreserveAspectFit
        // Decoded off the GUI thread, at the size the tile shows it: a full page would hold
        // 10 MB of pixels for every tile.
        asynchronous: true
        sourceSize.width: width
        sourceSize.height: height
        cache: false
        visible: status === Image.Ready
        source: tile.imageSource
    }
    Image {
        objectName: "tileLoadingImage"
        anchors.fill: pageImage
        fillMode: Image.PreserveAspectFit
        visible: pageImage.status !== Image.Ready
        source: "qrc:/Resources/icons/loadingImage.png"
    }

    Image {
        objectName: "tileCloud"
        x: 15
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: 40
        height: 40
        source: String(tile.entry.sync) === "1" ? "qrc:/Resources/icons/cloud_active.png"
                                                : "qrc:/Resources/icons/cloud_deactive.png"
        sourceSize.width: width
        sourceSize.height: height
    }
    Text {
        objectName: "tilePageAddress"
        anchors.right: parent.right
        anchors.rightMargin: 15
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 15
        width: parent.width * 0.6
        horizontalAlignment: Text.AlignRight
        text: tile.pageAddress
        textFormat: Text.PlainText
        font.pixelSize: 20
        elide: Text.ElideLeft
    }
}
