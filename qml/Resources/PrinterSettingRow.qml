import QtQuick 2.11

// One row of the printer settings: a label at the left and, at the right, either the row's
// own control (its children) or, with showsValue, a read-only box showing value as plain text.
Item {
    id: row

    property string label: ""
    property real labelWidth: labelText.implicitWidth
    property bool showsValue: false
    property string value: ""
    default property alias content: control.data

    width: parent ? parent.width : 0
    height: 80

    Text {
        id: labelText
        width: row.labelWidth
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        font.pixelSize: 30
        elide: Text.ElideRight
    }

    Item {
        id: control
        anchors.left: labelText.right
        anchors.right: parent.right
        height: parent.height
    }

    Rectangle {
        objectName: "settingValueBox"
        anchors.left: labelText.right
        anchors.right: parent.right
        height: parent.height
        visible: row.showsValue
        color: "white"
        border.color: "black"
        border.width: 1
        Text {
            objectName: "settingValue"
            anchors.fill: parent
            leftPadding: 20
            rightPadding: 20
            text: row.value
            textFormat: Text.PlainText
            font.pixelSize: 30
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
