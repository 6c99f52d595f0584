import QtQuick 2.11
import GrayScalledImage 1.0

// One page of the print queue: its date and time over a grey preview of the page image.
FocusScope {
    id: item
    objectName: "printer queue item"

    property int restSpace: 20
    property color backgroundColor: "lightgray"
    property color borderColor: "grey"
    property string leftHeaderText: ""
    property string rightHeaderText: ""
    property string imageSource: ""

    Rectangle {
        id: frame
        anchors.fill: parent
        anchors.margins: item.restSpace
        radius: 10
        color: item.backgroundColor
        border.color: item.borderColor
        border.width: 1

        Text {
            id: dateText
            objectName: "queueItemDate"
            x: item.restSpace
            anchors.top: parent.top
            anchors.topMargin: 4
            text: item.leftHeaderText
            textFormat: Text.PlainText
            font.pixelSize: 20
        }

        Text {
            objectName: "queueItemTime"
            anchors.right: parent.right
            anchors.rightMargin: item.restSpace
            anchors.top: parent.top
            anchors.topMargin: 4
            text: item.rightHeaderText
            textFormat: Text.PlainText
            font.pixelSize: 20
        }

        GrayScalledImage {
            objectName: "queueItemImage"
            x: item.restSpace
            y: dateText.y + dateText.height + item.restSpace
            width: frame.width - 2 * item.restSpace
            height: frame.height - item.restSpace - dateText.height
            source: item.imageSource
        }
    }
}
