import QtQuick 2.11

// The abbreviation guidelines: the numbered instructions, then the table of abbreviations not
// to use beside what to write instead (its first row is the column heading).
Rectangle {
    id: dialog

    width: 0.8 * (parent ? parent.width : 1404)
    height: 0.9 * (parent ? parent.height : 1872)
    radius: 5
    color: "black"
    anchors.centerIn: parent

    RMMouseArea {
        anchors.fill: parent
    }

    RMDialogHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Abbreviations Guidelines"
        onCloseClicked: dialog.visible = false
    }

    Flickable {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: content.height

        Column {
            id: content
            width: parent.width

            Repeater {
                model: tabletAdapter.instructionData

                Item {
                    width: content.width
                    height: entry.height + 20

                    Text {
                        id: number
                        objectName: "instructionNumber"
                        text: (index + 1) + ".   "
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 28
                        font.bold: true
                        lineHeight: 1.1
                    }

                    Text {
                        id: entry
                        objectName: "instructionText"
                        anchors.left: number.right
                        anchors.right: parent.right
                        text: modelData
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 28
                        font.bold: true
                        lineHeight: 1.1
                        wrapMode: Text.WordWrap
                    }
                }
            }

            Item {
                width: 1
                height: 100
            }

            Repeater {
                model: tabletAdapter.rxInstructionData

                Column {
                    width: content.width

                    Item {
                        width: 1
                        height: 20
                    }

                    Row {
                        width: parent.width

                        Text {
                            objectName: "prohibitText"
                            width: parent.width / 2
                            text: modelData["prohibitText"] !== undefined ? String(modelData["prohibitText"]) : ""
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 34
                            font.bold: true
                            lineHeight: 1.1
                            wrapMode: Text.WordWrap
                        }

                        Text {
                            objectName: "correctText"
                            width: parent.width / 2
                            text: modelData["correctText"] !== undefined ? String(modelData["correctText"]) : ""
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 34
                            font.bold: true
                            lineHeight: 1.1
                            wrapMode: Text.WordWrap
                        }
                    }

                    Item {
                        width: 1
                        height: 20
                    }

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: "white"
                        visible: index === 0
                    }
                }
            }
        }
    }
}
