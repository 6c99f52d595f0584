import QtQuick 2.11
import QtQuick.Controls 2.4

// One section entry of the side drawer: icon and label, drawn stronger for the current section.
// The label is dropped when the entry is too narrow for both.
AbstractButton {
    id: entry

    property url iconSource: ""
    property int itemIndex: -1
    // The window's current section; the entry is current when it equals itemIndex.
    property int listCurrentIndex: -1
    property color defaultColor: "grey"
    property color activeColor: "black"

    readonly property bool current: itemIndex === listCurrentIndex

    checkable: true
    checked: current
    height: 96
    font.pixelSize: 25
    // The application's font, also after an in-process restart: the controls' own default is
    // taken once per process and then falls back to the desktop's font.
    font.family: Qt.application.font.family

    contentItem: Item {
        Image {
            id: icon
            x: 30
            width: 50
            height: 50
            anchors.verticalCenter: parent.verticalCenter
            source: entry.iconSource
            sourceSize.width: width
            sourceSize.height: height
            opacity: entry.current ? 1.0 : 0.5
            fillMode: Image.PreserveAspectFit
        }
        Text {
            objectName: "drawerItemLabel"
            anchors.left: icon.right
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.width >= icon.x + icon.width + 16 + implicitWidth
            text: entry.text
            textFormat: Text.PlainText
            font: entry.font
            color: entry.current ? entry.activeColor : entry.defaultColor
        }
    }

    background: Item {}

    RMMouseArea {
        anchors.fill: parent
        onClicked: entry.clicked()
    }
}
