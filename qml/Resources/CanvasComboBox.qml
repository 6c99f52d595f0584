import QtQuick 2.11
import QtQuick.Window 2.11

// Drop-down list, drawn with plain Qt Quick items so that a page with one needs no controls
// library. Nothing is selected at start, and nothing again after every change of the model; the
// page shows its own prompt through displayText while currentIndex is -1. Touch and pen taps
// open and close the list and choose an entry. The open list lies over the whole window, below
// the box, or above it or moved up when the window has no room below; a mouse press anywhere
// outside it closes it and still reaches what was pressed.
Item {
    id: control

    property real cornerRadius: 5
    property color borderColor: "gray"
    property real borderWidth: 1
    property color popUpBackgroundColor: "white"
    readonly property bool popupVisible: popup.opened
    property bool penClickEnabled: true
    // The list shows no hover state either way; pages may still switch it off.
    property bool hoverEnabled: false

    // A list of texts, a list of objects with textRole, or a number of entries.
    property var model
    property string textRole: ""
    property int currentIndex: -1
    readonly property int count: entryCount(model)
    readonly property string currentText: textAt(currentIndex)
    property string displayText: currentText
    property font font: Qt.font({ family: Qt.application.font.family, pixelSize: 30 })
    readonly property alias popup: popup
    // The text in the box.
    readonly property alias contentItem: boxText

    signal activated(int index)

    implicitWidth: 400
    implicitHeight: 80

    onModelChanged: currentIndex = -1
    onCountChanged: currentIndex = -1
    onVisibleChanged: if (!visible) popup.close()

    function entryCount(entries) {
        if (entries === undefined || entries === null)
            return 0
        if (typeof entries === "number")
            return Math.max(0, Math.floor(entries))
        if (entries.length !== undefined)
            return entries.length
        return entries.count !== undefined ? entries.count : 0
    }

    function entryText(entry) {
        if (textRole && entry !== null && typeof entry === "object")
            return String(entry[textRole])
        return String(entry)
    }

    function textAt(index) {
        if (index < 0 || index >= count)
            return ""
        return entryText(typeof model === "number" ? index : model[index])
    }

    function choose(index) {
        currentIndex = index
        popup.close()
        activated(index)
    }

    Rectangle {
        objectName: "comboBackground"
        anchors.fill: parent
        radius: control.cornerRadius
        color: "white"
        border.color: control.borderColor
        border.width: control.borderWidth
    }

    Text {
        id: boxText
        width: control.width - indicator.width
        height: control.height
        leftPadding: 20
        rightPadding: indicator.width + 30
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        color: "black"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    Image {
        id: indicator
        objectName: "dropdownIndicator"
        x: control.width - width - 20
        y: (control.height - height) / 2
        width: 14
        height: 10
        source: "qrc:/Resources/icons/dropdown.svg"
        sourceSize.width: width
        sourceSize.height: height
        opacity: control.enabled ? 1.0 : 0.3
    }

    RMMouseArea {
        anchors.fill: parent
        penClickEnabled: control.penClickEnabled && control.visible && control.enabled
        onClicked: {
            if (popup.opened)
                popup.close()
            else
                popup.open()
        }
    }

    // The open list's layer over the whole window, above every page and shell layer.
    Item {
        id: layer
        parent: control.Window.contentItem
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        z: 1000
        visible: popup.opened

        // A press outside the list and the box closes the list; the press goes on to what lies
        // below. A press on the box is left to the box, which opens and closes the list itself.
        MouseArea {
            objectName: "comboOutsideArea"
            anchors.fill: parent
            onPressed: {
                var p = mapToItem(control, mouse.x, mouse.y)
                if (!control.contains(Qt.point(p.x, p.y)))
                    popup.close()
                mouse.accepted = false
            }
        }

        Item {
            id: popup
            objectName: "comboPopup"

            readonly property real padding: 1
            property alias contentItem: list
            property bool opened: false
            // The list's room: the window less a margin of 6 at either end.
            readonly property real room: (layer.height > 0 ? layer.height : 1872) - 6 - 6

            width: control.width
            height: Math.min(list.contentHeight + 2 * padding, room)
            onHeightChanged: if (opened) place()

            function open() {
                place()
                opened = true
            }

            function close() {
                opened = false
            }

            // Below the box when the window has room there, else above it, else as low as fits.
            function place() {
                if (!layer.parent)
                    return
                var below = control.mapToItem(layer, 0, control.height)
                var above = control.mapToItem(layer, 0, 0).y - height
                x = Math.max(0, Math.min(below.x, layer.width - width))
                if (below.y + height <= layer.height)
                    y = below.y
                else if (above >= 0)
                    y = above
                else
                    y = Math.max(0, layer.height - height)
            }

            Rectangle {
                anchors.fill: parent
                color: control.popUpBackgroundColor
                border.color: control.borderColor
                border.width: control.borderWidth
                radius: control.cornerRadius
            }

            ListView {
                id: list
                anchors.fill: parent
                anchors.margins: popup.padding
                clip: true
                model: popup.opened ? control.model : null
                boundsBehavior: Flickable.StopAtBounds

                delegate: Rectangle {
                    width: list.width
                    height: 80
                    color: control.popUpBackgroundColor

                    Text {
                        x: 12
                        width: parent.width - 24
                        anchors.verticalCenter: parent.verticalCenter
                        text: control.entryText(modelData)
                        textFormat: Text.PlainText
                        font.family: control.font.family
                        font.pixelSize: control.font.pixelSize
                        font.weight: control.currentIndex === index ? Font.DemiBold : Font.Normal
                        color: "black"
                        elide: Text.ElideRight
                    }

                    RMMouseArea {
                        anchors.fill: parent
                        onClicked: control.choose(index)
                    }
                }

                // Shows where the view stands in a longer list while it moves.
                Rectangle {
                    objectName: "comboScrollIndicator"
                    x: list.width - width - 2
                    y: list.visibleArea.yPosition * list.height
                    width: 4
                    height: list.visibleArea.heightRatio * list.height
                    radius: 2
                    color: "gray"
                    visible: list.moving && list.contentHeight > list.height
                }
            }
        }
    }
}
