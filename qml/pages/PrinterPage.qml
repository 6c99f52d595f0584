import QtQuick 2.11
import "../Resources"

// The local printer settings, shown over the settings page while its supportPageLoaded is
// true: the printing switch, the print-question switch, the chosen printer with its id and
// address, a test print and a refresh of the printer list. Names and addresses come from the
// care server and are shown as plain text.
Item {
    id: page
    objectName: "PrinterPage"

    readonly property string testPagePath: ":/Resources/images/testPage.png"
    property int elements_spacing: 60
    property string printerId: ""
    property string printerIp: ""
    readonly property bool dialogOpen: messagePopup.visible || tabletWindowProperties.masterPopupVisible

    anchors.fill: parent

    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    // The printer shown for a choice of the list; -1 (nothing chosen) is the default printer.
    function getPrinter(index) {
        var printer = index === -1 ? tabletAdapter.defaultPrinterObj : tabletAdapter.availablePrinters[index]
        if (printer === undefined || printer === null)
            printer = {}
        printerId = textOf(printer.machine_no)
        printerIp = textOf(printer.ip_address)
        return textOf(printer.tag_name)
    }

    function showMessage(text) {
        messagePopup.popupBody = text
        messagePopup.visible = true
    }

    // The print client takes the test page only while printing is on and Wi-Fi is on and
    // connected; otherwise it would be dropped without an outcome, so it is not sent at all.
    function printClientReady() {
        return tabletAdapter.printerEnabled !== 0 && tabletAdapter.wifiEnabled
                && tabletAdapter.operatingWiFi.status === 0
    }

    function testPrint() {
        var sent = printClientReady() && tabletAdapter.printTestPage(getPrinter(printerCombo.currentIndex))
        showMessage(sent ? "Test page is sent to operating printer..." : "Failed send test page to printer.")
    }

    function refresh() {
        tabletAdapter.interruptIdle()
        tabletWindow.loadingIndicatorVisible = true
        tabletAdapter.getLocalPrintUpdate(true)
    }

    Connections {
        target: tabletAdapter
        onPrintPageSuccess: {
            if (filePath !== page.testPagePath)
                return
            page.showMessage(success ? "Page sent to printer successfully."
                                     : "Failed to send page to printer, printer not available.")
        }
        onApiResponseReceived: {
            if (!page.visible || apiType !== "LOCAL_PRINT_SERVICE")
                return
            tabletWindow.loadingIndicatorVisible = false
            // Only a refresh the user asked for (priority High) is worth a message.
            if ((!apiSuccess || !serverResponseSuccess) && priority === 4) {
                tabletWindowProperties.showMessage(true, message, false, true)
                tabletWindowProperties.centerMiddle = true
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    Item {
        id: header
        width: parent.width
        height: 70

        BackIcon {
            objectName: "printerBackIcon"
            x: 25
            width: header.height
            height: header.height
            tapEnabled: !page.dialogOpen
            onClicked: supportPageLoaded = false
        }

        Text {
            anchors.centerIn: parent
            text: "Local Printer Setting"
            textFormat: Text.PlainText
            font.pixelSize: 40
        }

        Image {
            objectName: "printerRefreshIcon"
            width: 60
            height: 60
            anchors.right: parent.right
            anchors.rightMargin: 25
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/Resources/icons/refresh.svg"
            sourceSize.width: width
            sourceSize.height: height
            RMMouseArea {
                anchors.fill: parent
                enabled: !page.dialogOpen
                onClicked: page.refresh()
            }
        }
    }

    Rectangle {
        id: separator
        y: header.height + 10
        width: parent.width
        height: 1
        color: "black"
    }

    Column {
        id: rows
        x: page.elements_spacing
        y: separator.y + separator.height + page.elements_spacing
        width: parent.width - 2 * page.elements_spacing
        spacing: page.elements_spacing

        PrinterSettingRow {
            label: "Local Printing"
            RMSwitch {
                objectName: "printingSwitch"
                width: 125
                height: 70
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                active: tabletAdapter.printerEnabled !== 0
                clickable: !page.dialogOpen
                onToggled: {
                    tabletAdapter.interruptIdle()
                    tabletAdapter.changePrinterEnabled(active)
                }
            }
        }

        // Switched on, the editors ask before each order whether to print it.
        PrinterSettingRow {
            label: "Local Printing Notification"
            visible: tabletAdapter.printerEnabled !== 0
            RMSwitch {
                objectName: "notificationSwitch"
                width: 125
                height: 70
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                active: tabletAdapter.showPrintOrderDialog === 0
                clickable: !page.dialogOpen
                onToggled: {
                    tabletAdapter.interruptIdle()
                    tabletAdapter.changeShowPrintOrderDialog(!active)
                }
            }
        }

        PrinterSettingRow {
            objectName: "printerIdRow"
            label: "DataManager Id"
            labelWidth: 250
            visible: tabletAdapter.printerEnabled !== 0
            showsValue: true
            value: page.printerId
        }

        PrinterSettingRow {
            objectName: "printerIpRow"
            label: "DataManager Ip"
            labelWidth: 250
            visible: tabletAdapter.printerEnabled !== 0
            showsValue: true
            value: page.printerIp
        }

        PrinterSettingRow {
            label: "Printer Name"
            labelWidth: 250
            visible: tabletAdapter.printerEnabled !== 0
            CanvasComboBox {
                id: printerCombo
                objectName: "printerCombo"
                anchors.fill: parent
                model: tabletAdapter.availablePrintersNames
                borderColor: "black"
                cornerRadius: 0
                hoverEnabled: false
                penClickEnabled: !page.dialogOpen
                displayText: page.getPrinter(currentIndex)
                onActivated: tabletAdapter.interruptIdle()
            }
        }
    }

    RMButtonNew {
        objectName: "testPrintButton"
        width: 300
        height: 80
        anchors.horizontalCenter: parent.horizontalCenter
        y: rows.y + rows.height + 120
        visible: tabletAdapter.printerEnabled !== 0
        text: "Test Print"
        buttonColor: "black"
        textColor: "white"
        clickable: !page.dialogOpen && !printerCombo.popupVisible
        onClicked: {
            if (page.visible)
                page.testPrint()
        }
    }

    RMSingleButtonPopup {
        id: messagePopup
        objectName: "printerMessage"
        anchors.fill: parent
        z: 10
        visible: false
    }
}
