import QtQuick 2.11

// One Wi-Fi network in a row: an optional black dot, the name, an optional padlock and the
// signal icon. A tap while clickable emits clicked. The name comes from the radio and is shown
// as plain text.
Item {
    id: item

    property string text: ""
    property bool isLocked: true
    property bool notchEnabled: false
    property alias wifiState: signalIcon.source
    property bool clickable: true

    signal clicked()

    height: 80

    Row {
        anchors.fill: parent

        Item {
            width: 16
            height: parent.height
            visible: item.notchEnabled
            Rectangle {
                objectName: "ssidNotch"
                width: 16
                height: 16
                radius: 8
                anchors.centerIn: parent
                color: "black"
            }
        }

        Item {
            width: 16
            height: parent.height
            visible: item.notchEnabled
        }

        Text {
            objectName: "ssidName"
            width: item.width - (item.notchEnabled ? 32 : 0) - (item.isLocked ? item.height : 0) - item.height
            height: parent.height
            text: item.text
            textFormat: Text.PlainText
            font.pixelSize: 38
            font.bold: true
            color: "black"
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }

        Item {
            width: item.height
            height: item.height
            visible: item.isLocked
            Image {
                objectName: "ssidPadlock"
                width: 60
                height: 60
                anchors.centerIn: parent
                source: "qrc:/Resources/icons/padlock.png"
                sourceSize.width: width
                sourceSize.height: height
                fillMode: Image.PreserveAspectFit
            }
        }

        Item {
            width: item.height
            height: item.height
            Image {
                id: signalIcon
                objectName: "ssidSignal"
                width: 60
                height: 60
                anchors.centerIn: parent
                sourceSize.width: width
                sourceSize.height: height
                fillMode: Image.PreserveAspectFit
            }
        }
    }

    RMMouseArea {
        anchors.fill: parent
        enabled: item.clickable
        onClicked: item.clicked()
    }
}
