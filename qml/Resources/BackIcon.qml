import QtQuick 2.11

// The back arrow of a page header: a square icon that emits clicked when tapped. Its touch area
// reaches touchMargin beyond the icon on every side; taps are ignored while tapEnabled is false.
Image {
    id: icon

    property bool tapEnabled: true
    property real touchMargin: 0

    signal clicked()

    source: "qrc:/Resources/icons/back2.svg"
    sourceSize.width: width
    sourceSize.height: height

    RMMouseArea {
        anchors.fill: parent
        anchors.margins: -icon.touchMargin
        enabled: icon.tapEnabled
        onClicked: icon.clicked()
    }
}
