import QtQuick 2.11

// What the order editors share, for an editor to extend: the side buttons over the page (the
// utilities toggle, the device line, previous and next, print and the cloud state in the right
// column), the print question asked before a send, the local print popup and the guard beneath
// the dialogs, which closes them all when the user touches outside them.
//
// The ink stays on the page: whenever the print question or the print popup comes up, and when
// the screen locks while the editor is shown, keepInkRequested asks the editor to keep what was
// written so far.
Item {
    id: frame

    property bool showUtils: true
    property int rightElementsSpacing: 10
    property bool printAllowed: false
    property bool printerEnabled: false
    property bool screenLocked: false
    property string cloudIcon: ""
    // The z of the side buttons among the editor's layers.
    property real sideButtonsZ: 1
    property real sideColumnY: 100
    property bool navigationShown: true
    property bool canGoBack: false
    property bool canGoForward: false
    // The editor's own dialogs: the guard also covers them.
    property bool ownDialogsVisible: false
    readonly property bool dialogVisible: printPopup.visible || printQuestion.visible || ownDialogsVisible
    // Buttons of the editor above and below the print button in the right column.
    property alias buttonsAbovePrint: aboveThePrintButton.data
    property alias buttonsBelowPrint: belowThePrintButton.data

    signal keepInkRequested()
    signal userActed()
    signal previousClicked()
    signal nextClicked()
    // The print question was answered: send with the printing the user chose.
    signal printAnswered()
    // The print popup was accepted while printing is allowed.
    signal printAccepted()
    // The guard was touched: the editor closes its own dialogs.
    signal dialogsDismissed()

    function askToPrint() {
        printQuestion.visible = true
    }

    function hidePrintQuestion() {
        printQuestion.visible = false
    }

    function hidePrintDialogs() {
        printPopup.visible = false
        printQuestion.visible = false
    }

    onVisibleChanged: {
        if (!visible) {
            hidePrintDialogs()
            return
        }
        deviceLine.refresh()
        showUtils = true
    }

    onScreenLockedChanged: {
        if (visible && screenLocked)
            keepInkRequested()
    }

    // Takes every touch that nothing above takes.
    RMMouseArea {
        anchors.fill: parent
    }

    Item {
        anchors.fill: parent
        z: frame.sideButtonsZ

        RMIconButton {
            objectName: "previousButton"
            visible: frame.navigationShown
            enabled: frame.canGoBack
            x: 5 - 20
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/Resources/icons/back2.svg"
            onClicked: frame.previousClicked()
        }

        RMIconButton {
            objectName: "nextButton"
            visible: frame.navigationShown
            enabled: frame.canGoForward
            x: parent.width - width - 5 + 20
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/Resources/icons/next2.svg"
            onClicked: frame.nextClicked()
        }

        RMIconButton {
            objectName: "toggleUtilsButton"
            x: 10 - 20
            y: 10 - 20
            source: "qrc:/Resources/icons/circle_with_dot.svg"
            onClicked: frame.showUtils = !frame.showUtils
        }

        EditorDeviceLine {
            id: deviceLine
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
        }

        Column {
            anchors.right: parent.right
            y: frame.sideColumnY
            spacing: frame.rightElementsSpacing

            Column {
                id: aboveThePrintButton
                spacing: frame.rightElementsSpacing
            }

            RMIconButton {
                objectName: "printButton"
                visible: frame.printerEnabled && frame.printAllowed
                source: "qrc:/Resources/icons/printer.png"
                onClicked: {
                    frame.userActed()
                    printPopup.visible = true
                }
            }

            Column {
                id: belowThePrintButton
                spacing: frame.rightElementsSpacing
            }

            Item {
                width: 90
                height: 70

                Image {
                    objectName: "cloudIcon"
                    anchors.centerIn: parent
                    width: 70
                    height: 70
                    source: frame.cloudIcon
                    sourceSize.width: width
                    sourceSize.height: height
                    fillMode: Image.PreserveAspectFit
                }
            }
        }
    }

    // Under the dialogs: a touch outside them closes them all.
    RMMouseArea {
        objectName: "dialogGuard"
        anchors.fill: parent
        z: 8
        visible: frame.dialogVisible
        onClicked: {
            frame.hidePrintDialogs()
            frame.dialogsDismissed()
        }
    }

    RMPrintNotification {
        id: printQuestion
        objectName: "printQuestion"
        z: 10
        visible: false
        onVisibleChanged: {
            if (visible)
                frame.keepInkRequested()
        }
        onBubbleSubmitClicked: frame.printAnswered()
        onBubbleCancelClicked: visible = false
    }

    RMDoubleButtonPopup {
        id: printPopup
        objectName: "_printPopup"
        anchors.fill: parent
        z: 11
        visible: false
        popupBody: "Do you want to print your order locally?"
        popupAccepted: function() {
            if (frame.printAllowed)
                frame.printAccepted()
        }
        onVisibleChanged: {
            if (visible)
                frame.keepInkRequested()
        }
    }
}
