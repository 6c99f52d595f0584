import QtQuick 2.11

// The left or right arrow of a paged grid, at half opacity while it cannot move. tapEnabled
// is false while a popup of the page is open.
Image {
    id: arrow

    property bool forward: false
    property bool active: false
    property bool tapEnabled: true

    signal clicked()

    width: 60
    height: 60
    enabled: active
    opacity: active ? 1.0 : 0.5
    source: forward ? "qrc:/Resources/icons/nextmdpi.png" : "qrc:/Resources/icons/backmdpi.png"
    sourceSize.width: width
    sourceSize.height: height

    RMMouseArea {
        anchors.fill: parent
        anchors.margins: -15
        enabled: arrow.tapEnabled
        onClicked: arrow.clicked()
    }
}
