import QtQuick 2.11

// The common button: a rectangle with a text and an optional icon above or left of it. A tap
// (touch or pen) while clickable tells the facade the user is active, then emits clicked.
Rectangle {
    id: button

    property string text: ""
    property int fontSize: 30
    property bool fontBold: false
    property color textColor: "black"
    property color buttonColor: "white"
    property color borderColor: textColor
    property real borderWidth: 0
    property real backgroundradius: 5
    property int horizontalTextAlign: Text.AlignHCenter
    property real horizontalTextLineHeight: 1.0
    property bool verticalIconEnabled: false
    property url verticalIconSource: ""
    property bool horizontalIconEnabled: false
    property url horizontalIconSource: ""
    property bool clickAnimation: false
    property bool invertColors: false
    property bool clickable: true

    // The colours swap while inverted, or while pressed when the press is shown.
    readonly property bool inverted: invertColors !== (clickAnimation && area.pressed)

    signal clicked()

    width: 500
    height: 100
    radius: backgroundradius
    color: inverted ? textColor : buttonColor
    border.color: borderColor
    border.width: borderWidth
    opacity: enabled ? 1.0 : 0.5

    Image {
        id: verticalIcon
        visible: button.verticalIconEnabled
        width: button.width / 2
        height: width
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: label.top
        source: button.verticalIconEnabled ? button.verticalIconSource : ""
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }

    Image {
        id: horizontalIcon
        visible: button.horizontalIconEnabled
        width: button.height / 2
        height: width
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: label.left
        anchors.rightMargin: 30
        source: button.horizontalIconEnabled ? button.horizontalIconSource : ""
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }

    Text {
        id: label
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: button.horizontalIconEnabled ? (horizontalIcon.width + 30) / 2 : 0
        anchors.verticalCenterOffset: button.verticalIconEnabled ? verticalIcon.height / 2 : 0
        width: Math.min(implicitWidth, button.width - (button.horizontalIconEnabled ? horizontalIcon.width + 30 : 0))
        text: button.text
        textFormat: Text.PlainText
        color: button.inverted ? button.buttonColor : button.textColor
        font.pixelSize: button.fontSize
        font.bold: button.fontBold
        horizontalAlignment: button.horizontalTextAlign
        lineHeight: button.horizontalTextLineHeight
        wrapMode: Text.WordWrap
    }

    RMMouseArea {
        id: area
        anchors.fill: parent
        enabled: button.clickable
        onClicked: {
            tabletAdapter.interruptIdle()
            button.clicked()
        }
    }
}
