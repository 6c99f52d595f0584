import QtQuick 2.11

// The header of the editor's dialogs: a bold title, optional paging arrows over a list shown
// perView items at a time, and the close icon. `first` is the index of the first item shown;
// the arrows move it by a view and emit paged(first), the close icon emits closeClicked.
Item {
    id: header

    property string title: ""
    property bool pagingVisible: false
    property int count: 0
    property int perView: 1
    property int first: 0

    readonly property bool canGoForward: count > perView + first
    readonly property bool canGoBack: first >= perView

    signal paged(int first)
    signal closeClicked()

    height: 100

    function forward() {
        if (!canGoForward)
            return
        first = first + perView > count ? count : first + perView
        paged(first)
    }

    function back() {
        if (!canGoBack)
            return
        first = first - perView < perView ? 0 : first - perView
        paged(first)
    }

    Text {
        objectName: "dialogTitle"
        anchors.centerIn: parent
        text: header.title
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 40
        font.bold: true
    }

    Image {
        objectName: "pageBackArrow"
        visible: header.pagingVisible
        width: 60
        height: 60
        x: 200
        anchors.verticalCenter: parent.verticalCenter
        rotation: 180
        opacity: header.canGoBack ? 1.0 : 0.5
        source: "qrc:/Resources/icons/right-white-arrow.svg"
        sourceSize.width: width
        sourceSize.height: height

        RMMouseArea {
            anchors.fill: parent
            anchors.margins: -15
            enabled: header.canGoBack
            onClicked: {
                tabletAdapter.interruptIdle()
                header.back()
            }
        }
    }

    Image {
        objectName: "pageForwardArrow"
        visible: header.pagingVisible
        width: 60
        height: 60
        anchors.right: parent.right
        anchors.rightMargin: 200
        anchors.verticalCenter: parent.verticalCenter
        opacity: header.canGoForward ? 1.0 : 0.5
        source: "qrc:/Resources/icons/right-white-arrow.svg"
        sourceSize.width: width
        sourceSize.height: height

        RMMouseArea {
            anchors.fill: parent
            anchors.margins: -15
            enabled: header.canGoForward
            onClicked: {
                tabletAdapter.interruptIdle()
                header.forward()
            }
        }
    }

    Image {
        id: closeIcon
        width: 35
        height: 35
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        source: "qrc:/Resources/icons/cancel.svg"
        sourceSize.width: width
        sourceSize.height: height
    }

    RMMouseArea {
        objectName: "dialogCloseArea"
        width: closeIcon.width + 40
        height: header.height
        anchors.horizontalCenter: closeIcon.horizontalCenter
        anchors.top: parent.top
        onClicked: {
            tabletAdapter.interruptIdle()
            header.closeClicked()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.bottom
        height: 1
        color: "white"
    }
}
