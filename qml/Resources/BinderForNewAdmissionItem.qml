import QtQuick 2.11
import "recordtext.js" as RecordText

// A waiting admission page on the binder image: page number, order date/time, book id and
// the status line with the status icon and the cloud icon.
Image {
    id: tile

    property string pageNo: ""
    property string dateTime: ""
    property string bookId: ""
    property bool draft: false
    property bool sync: false

    source: "qrc:/Resources/icons/newadmission_binder.png"
    sourceSize.width: width
    sourceSize.height: height

    Column {
        x: tile.width * 0.18
        y: tile.height * 0.1
        width: tile.width * 0.75
        spacing: 10

        Repeater {
            model: [
                { header: "Page No.\n", value: RecordText.orNA(tile.pageNo) },
                { header: "Order Date/Time\n", value: RecordText.isoDateTimeToMonthFirst(tile.dateTime) },
                { header: "New Admission Form\n", value: RecordText.orNA(tile.bookId) }
            ]
            Item {
                width: parent.width
                height: header.height
                Text {
                    id: header
                    width: parent.width
                    text: modelData.header
                    textFormat: Text.PlainText
                    color: "grey"
                    font.pixelSize: 24
                }
                Text {
                    objectName: "admissionValue" + index
                    y: header.height / 2
                    width: parent.width
                    text: modelData.value
                    textFormat: Text.PlainText
                    font.pixelSize: 26
                    elide: Text.ElideRight
                }
            }
        }

        Row {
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
                objectName: "admissionStatus"
                width: 40
                height: 40
                source: tile.draft ? "qrc:/Resources/icons/draft.png" : "qrc:/Resources/icons/Complete_status.png"
                sourceSize.width: width
                sourceSize.height: height
            }
            Image {
                objectName: "admissionCloud"
                width: 40
                height: 40
                source: tile.sync ? "qrc:/Resources/icons/cloud_active.png" : "qrc:/Resources/icons/cloud_deactive.png"
                sourceSize.width: width
                sourceSize.height: height
            }
        }
    }
}
