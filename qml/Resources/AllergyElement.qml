import QtQuick 2.11

// One allergy: a small grey rounded square on the first text line, then the word-wrapped text.
Item {
    id: element

    property string text: ""
    property int fontSize: 25

    height: label.implicitHeight

    Rectangle {
        width: 10
        height: 10
        radius: 5
        color: "grey"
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
        font.pixelSize: element.fontSize
    }
}
