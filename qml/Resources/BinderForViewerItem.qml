import QtQuick 2.11
import "recordtext.js" as RecordText

// One order of the viewer: who or which book, order date/time, unit, page address, and the
// status line with the cloud icon and the status icon. The status icon is chosen once, when
// the tile is built.
Rectangle {
    id: tile

    property bool admission: false
    property string bookId: ""
    property string pageNo: ""
    property string patientName: ""
    property string dateTime: ""
    property string unit: ""
    property string pageAddress: ""
    property string status: ""
    property bool draft: false
    property bool sync: false

    readonly property real rowHeight: (height - 20) / 5

    function statusIconFor(isDraft, statusCode) {
        if (isDraft)
            return "qrc:/Resources/icons/draft.png"
        switch (statusCode) {
        case "1":
            return "qrc:/Resources/icons/printer.png"
        case "2":
            return "qrc:/Resources/icons/target_area.png"
        case "11":
            return "qrc:/Resources/icons/Fax.png"
        case "3":
            return "qrc:/Resources/icons/draft.png"
        default:
            return "qrc:/Resources/icons/inprosess.png"
        }
    }

    function firstRowText() {
        if (!admission)
            return RecordText.orNA(patientName)
        return bookId === "" ? "N/A" : bookId + " - " + pageNo
    }

    Component.onCompleted: statusIcon.source = statusIconFor(draft, status)

    color: "white"
    border.color: "black"
    border.width: 1
    radius: 10

    Column {
        x: 20
        y: 10
        width: tile.width - 40

        ResidentCardInfo {
            objectName: "tileFirstRow"
            elementWidth: parent.width
            elementHeight: tile.rowHeight / 2
            headerText: tile.admission ? "New Admission" : "Patient Name"
            bodyText: tile.firstRowText()
        }
        ResidentCardInfo {
            objectName: "tileDateTime"
            elementWidth: parent.width
            elementHeight: tile.rowHeight / 2
            headerText: "Order Date/Time"
            bodyText: RecordText.isoDateTimeToMonthFirst(tile.dateTime)
        }
        ResidentCardInfo {
            objectName: "tileUnit"
            elementWidth: parent.width
            elementHeight: tile.rowHeight / 2
            headerText: "Unit Name"
            bodyText: RecordText.orNA(tile.unit)
        }
        ResidentCardInfo {
            objectName: "tilePageAddress"
            elementWidth: parent.width
            elementHeight: tile.rowHeight / 2
            headerText: "Order Page #"
            bodyText: RecordText.orNA(tile.pageAddress)
        }
        Row {
            height: tile.rowHeight
            spacing: 20
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Status"
                textFormat: Text.PlainText
                color: "grey"
                font.bold: true
                font.pixelSize: 24
            }
            Image {
                objectName: "tileCloud"
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                source: tile.sync ? "qrc:/Resources/icons/cloud_active.png" : "qrc:/Resources/icons/cloud_deactive.png"
                sourceSize.width: width
                sourceSize.height: height
            }
            Image {
                id: statusIcon
                objectName: "tileStatus"
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                sourceSize.width: width
                sourceSize.height: height
            }
        }
    }
}
