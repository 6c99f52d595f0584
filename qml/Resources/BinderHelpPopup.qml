import QtQuick 2.11

// The legend of the order status icons: a black panel with seven icon rows and a "Close"
// button. "Close", or a tap outside the panel, hides the legend and emits popupClose().
Item {
    id: legend

    signal popupClose()

    readonly property var entries: [
        { icon: "qrc:/Resources/icons/draft_white.png", text: "New Admission Order, saved as draft" },
        { icon: "qrc:/Resources/icons/Orders_synced_white.png", text: "Order Synced to the Cloud Successfully" },
        { icon: "qrc:/Resources/icons/cloud_deactive_white.png", text: "Order yet to Sync, device offline" },
        { icon: "qrc:/Resources/icons/inprosess_white.png", text: "Order Synced to cloud, and yet to be printed at pharmacy" },
        { icon: "qrc:/Resources/icons/local_printer_white.png", text: "Order Synced to cloud, and printed at pharmacy" },
        { icon: "qrc:/Resources/icons/Fax_white.png", text: "Order Synced to cloud, and faxed to pharmacy" },
        { icon: "qrc:/Resources/icons/target_area_white.png", text: "Order did not send to print as only signature was done" }
    ]

    function close() {
        visible = false
        popupClose()
    }

    RMMouseArea {
        objectName: "legendOutside"
        anchors.fill: parent
        onClicked: legend.close()
    }

    Rectangle {
        objectName: "legendPanel"
        width: 1000
        height: 800
        anchors.centerIn: parent
        color: "black"
        border.color: "white"
        border.width: 1
        radius: 5

        // Taps on the panel stay on the panel.
        RMMouseArea {
            anchors.fill: parent
        }

        Column {
            anchors.fill: parent
            anchors.margins: 50
            spacing: 50

            Column {
                width: parent.width
                spacing: 20
                Repeater {
                    model: legend.entries
                    Row {
                        width: parent.width
                        spacing: 30
                        Image {
                            width: 50
                            height: 50
                            source: modelData.icon
                            sourceSize.width: width
                            sourceSize.height: height
                        }
                        Text {
                            objectName: "legendText" + index
                            width: parent.width - 80
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.text
                            textFormat: Text.PlainText
                            color: "white"
                            wrapMode: Text.WordWrap
                            font.pixelSize: 32
                        }
                    }
                }
            }

            Rectangle {
                objectName: "legendClose"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 250
                height: 75
                color: "black"
                border.color: "white"
                border.width: 1
                Text {
                    anchors.centerIn: parent
                    text: "Close"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 32
                }
                RMMouseArea {
                    anchors.fill: parent
                    onClicked: legend.close()
                }
            }
        }
    }
}
