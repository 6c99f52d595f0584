import QtQuick 2.11

// A grey header above a black value, both left-aligned and vertically centred in halves of
// the widget. The value is cut at the right unless elideRightEnabled is false.
Item {
    id: info

    property string headerText: ""
    property string bodyText: ""
    property color headerColor: "grey"
    property color bodyColor: "black"
    property int headerFontSize: 24
    property int bodyFontSize: 26
    property bool elideRightEnabled: true
    property real elementHeight: 40
    property real elementWidth: 200

    width: elementWidth
    height: elementHeight * 2

    Text {
        objectName: "cardInfoHeader"
        width: info.elementWidth
        height: info.elementHeight
        verticalAlignment: Text.AlignVCenter
        text: info.headerText
        textFormat: Text.PlainText
        color: info.headerColor
        font.pixelSize: info.headerFontSize
        elide: Text.ElideRight
    }
    Text {
        objectName: "cardInfoBody"
        y: info.elementHeight
        width: info.elementWidth
        height: info.elementHeight
        verticalAlignment: Text.AlignVCenter
        text: info.bodyText
        textFormat: Text.PlainText
        color: info.bodyColor
        font.pixelSize: info.bodyFontSize
        elide: info.elideRightEnabled ? Text.ElideRight : Text.ElideNone
    }
}
