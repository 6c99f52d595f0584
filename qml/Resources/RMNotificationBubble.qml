import QtQuick 2.11

// The shell's one message box: a black panel with the message and one or two buttons. It only
// shows what it is given and says which button was pressed; the shell runs the callbacks. A
// message longer than the panel is cut at the panel's edge.
Rectangle {
    id: bubble

    property string notificationBody: ""
    property string singleButtonText: "Close"
    property string button1Text: "Yes"
    property string button2Text: "No"
    property bool singleButton: false
    property bool centerMiddle: false
    property bool hasEraseButton: false
    property bool textHorizontalCentering: true
    property bool isCoaching: false
    property int coachMarkIndex: 0
    property int coachPagesCount: 0
    // Width of the main window's side drawer; the coaching panel is centred right of it.
    property real leftPanelWidth: 150

    readonly property real areaWidth: parent ? parent.width : 1404
    readonly property real areaHeight: parent ? parent.height : 1872

    // The single button or the first of two.
    signal accepted()
    // The second button.
    signal rejected()
    // The cancel icon of the coaching mode.
    signal coachingCancelled()

    width: 1404 * (isCoaching ? 0.7 : 0.8)
    height: textHorizontalCentering ? 400 : 500
    x: isCoaching ? leftPanelWidth + (areaWidth - leftPanelWidth - width) / 2 : (areaWidth - width) / 2
    y: centerMiddle ? (areaHeight - height) / 2 : 250
    radius: 5
    color: "black"

    // Taps on the panel stop here.
    RMMouseArea {
        anchors.fill: parent
    }

    Item {
        id: bodyArea
        anchors.fill: parent
        anchors.margins: 50
        anchors.bottomMargin: 50 + 75 + 25
        clip: true

        Text {
            objectName: "bubbleBody"
            width: parent.width
            height: bubble.textHorizontalCentering ? parent.height : implicitHeight
            text: bubble.notificationBody
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 35
            lineHeight: 1.2
            wrapMode: Text.Wrap
            horizontalAlignment: bubble.textHorizontalCentering ? Text.AlignHCenter : Text.AlignLeft
            verticalAlignment: bubble.textHorizontalCentering ? Text.AlignVCenter : Text.AlignTop
        }
    }

    Row {
        objectName: "coachingDots"
        visible: bubble.isCoaching
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10
        Repeater {
            model: bubble.isCoaching ? bubble.coachPagesCount : 0
            Rectangle {
                width: 14
                height: 14
                radius: 7
                border.color: "white"
                border.width: 1
                color: index === bubble.coachMarkIndex ? "white" : "black"
            }
        }
    }

    Rectangle {
        objectName: "coachingCancel"
        visible: bubble.isCoaching
        width: 50
        height: 50
        radius: 25
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 15
        color: "black"
        border.color: "white"
        border.width: 1
        Text {
            anchors.centerIn: parent
            text: "\u2715"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 28
        }
        RMMouseArea {
            anchors.fill: parent
            onClicked: {
                tabletAdapter.interruptIdle()
                bubble.coachingCancelled()
            }
        }
    }

    RMButtonNew {
        objectName: "bubbleSingleButton"
        visible: bubble.singleButton
        width: 250
        height: 75
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50
        text: bubble.singleButtonText
        textColor: "white"
        buttonColor: "black"
        borderColor: "white"
        borderWidth: 1
        onClicked: bubble.accepted()
    }

    Row {
        visible: !bubble.singleButton
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50
        spacing: 50

        RMButtonNew {
            objectName: "bubbleAcceptButton"
            width: 250
            height: 75
            text: bubble.hasEraseButton ? "Erase" : bubble.button1Text
            textColor: "white"
            buttonColor: "black"
            borderColor: "white"
            borderWidth: 1
            onClicked: bubble.accepted()
        }

        RMButtonNew {
            objectName: "bubbleRejectButton"
            width: 250
            height: 75
            text: bubble.button2Text
            textColor: "white"
            buttonColor: "black"
            borderColor: "white"
            borderWidth: 1
            onClicked: bubble.rejected()
        }
    }
}
