import QtQuick 2.11

// One allergy: a small rounded square (grey unless told) on the first text line, then the
// word-wrapped text.
Item {
    id: element

    property string text: ""
    property int fontSize: 25
    property color headerColor: "grey"
    property color bodyColor: "black"

    height: label.implicitHeight

    Rectangle {
        objectName: "allergyNotch"
        width: 10
        height: 10
        radius: 5
        color: element.headerColor
        y: label.font.pixelSize * 0.6 - height / 2
    }
    Text {
        id: label
        objectName: "allergyText"
        x: 15
        width: element.width - 15
        text: element.text
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: element.bodyColor
        font.pixelSize: element.fontSize
    }
}
