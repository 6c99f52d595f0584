import QtQuick 2.11
import "../Resources"

// The first section of the main window: the facility's counters, the last sync time with a
// refresh, shortcuts to writing, the pending orders and the print queue, and the server's
// information and broadcast texts. The pending-orders and printer-queue pages open over the
// whole section in dashboardSubViewLoader; they close themselves by setting its source to "".
RMPage {
    id: dashboard
    objectName: "DashboardPage"

    readonly property string connectedText: "Internet is Connected"
    readonly property bool online: tabletAdapter.lastInternetDown === connectedText
    readonly property bool dialogOpen: tabletWindowProperties.masterPopupVisible || popupVisible
    readonly property real rowHeight: (dashboardContent.height - headerRow.height) / 4
    readonly property real rowSpacing: 30
    readonly property real tileWidth: (dashboardContent.width - 2 * 30 - 2 * rowSpacing) / 3

    // The main window calls this each time it shows the section.
    function onFakeCompleted() {
    }

    // Server counters arrive as two-digit texts; a missing one reads "00".
    function counterText(text) {
        return text ? text : "00"
    }

    // A count with a leading "0" below 10.
    function countText(count) {
        return count < 10 ? "0" + count : String(count)
    }

    function allowed(code) {
        return tabletAdapter.accessRoles[code] !== "N"
    }

    function showResidentList() {
        tabletAdapter.interruptIdle()
        // The resident section opens on its list, not on a resident opened earlier.
        if (typeof appWindow !== "undefined")
            appWindow.redirectToResidentDetailPage = ""
        tabletWindowProperties.navigateToPage(1)
    }

    function openSubView(url) {
        dashboardSubViewLoader.visible = true
        dashboardSubViewLoader.source = url
    }

    function refresh() {
        tabletWindow.loadingIndicatorVisible = true
        tabletAdapter.interruptIdle()
        tabletAdapter.onDashboardRefreshClicked()
    }

    Connections {
        target: tabletAdapter
        onApiResponseReceived: {
            if (!dashboard.visible || apiType !== "UPDATE_DEVICE_HEALTH")
                return
            tabletWindow.loadingIndicatorVisible = false
            // Only a report the user asked for (priority High) is worth a message.
            if ((!apiSuccess || !serverResponseSuccess) && priority === 4) {
                tabletWindowProperties.showMessage(true, message, false, true)
                tabletWindowProperties.centerMiddle = true
            }
        }
    }

    contentItem: Item {
        id: dashboardContent
        objectName: "dashboardContent"
        visible: !dashboardSubViewLoader.visible

        Item {
            id: headerRow
            x: 30
            width: parent.width - 60
            height: 80

            Row {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: refreshIcon.left
                Text {
                    text: "Last Device Sync Date/Time: "
                    textFormat: Text.PlainText
                    font.pixelSize: 30
                }
                Text {
                    objectName: "lastSyncDate"
                    text: tabletAdapter.lastSyncDate
                    textFormat: Text.PlainText
                    font.pixelSize: 30
                    font.bold: true
                }
            }

            Image {
                id: refreshIcon
                objectName: "dashboardRefresh"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 60
                height: 60
                source: "qrc:/Resources/icons/refresh.svg"
                sourceSize.width: width
                sourceSize.height: height
                RMMouseArea {
                    anchors.fill: parent
                    anchors.margins: -10
                    enabled: !dashboard.dialogOpen
                    onClicked: dashboard.refresh()
                }
            }
        }

        Column {
            anchors.top: headerRow.bottom
            x: 30
            width: parent.width - 60
            spacing: dashboard.rowSpacing

            Row {
                spacing: dashboard.rowSpacing
                DashItemRow1 {
                    objectName: "draftTile"
                    width: dashboard.tileWidth
                    height: dashboard.rowHeight
                    label: "New Admission Draft"
                    subLabel: "Resume from Viewer"
                    value: dashboard.counterText(tabletAdapter.newAdmissionDraft)
                    clickable: !dashboard.dialogOpen
                    onClicked: tabletAdapter.interruptIdle()
                }
                DashItemRow1 {
                    objectName: "residentTile"
                    width: dashboard.tileWidth
                    height: dashboard.rowHeight
                    label: "Resident"
                    value: dashboard.counterText(tabletAdapter.residentsCount)
                    clickable: !dashboard.dialogOpen
                    onClicked: dashboard.showResidentList()
                }
                DashItemRow1 {
                    objectName: "todayOrdersTile"
                    width: dashboard.tileWidth
                    height: dashboard.rowHeight
                    label: "Today's Order"
                    value: dashboard.counterText(tabletAdapter.todayOrders)
                    clickable: !dashboard.dialogOpen
                    onClicked: {
                        tabletAdapter.interruptIdle()
                        tabletWindowProperties.navigateToPage(2)
                    }
                }
            }

            Row {
                spacing: dashboard.rowSpacing
                DashItemRow2 {
                    objectName: "prescriptionTile"
                    width: dashboard.tileWidth
                    height: dashboard.rowHeight
                    enabled: dashboard.allowed("PRESCRIPTION")
                    label: "Write a Prescription"
                    subLabel: "Last Prescription Written"
                    miniLabel: tabletAdapter.lastPrescription
                    iconSource: "qrc:/Resources/icons/dash_prescription.svg"
                    clickable: !dashboard.dialogOpen
                    onClicked: dashboard.showResidentList()
                }
                DashItemRow2 {
                    objectName: "admissionTile"
                    width: dashboard.tileWidth
                    height: dashboard.rowHeight
                    enabled: dashboard.allowed("NEWADMISSION")
                    label: "Write New Admission"
                    subLabel: "Last Admission Written"
                    miniLabel: tabletAdapter.lastNewAdmission
                    iconSource: "qrc:/Resources/icons/dash_admission.svg"
                    clickable: !dashboard.dialogOpen
                    // Signals user activity itself before it opens the book.
                    onClicked: tabletWindowProperties.createNewAdmission()
                }
                DashItemRow2 {
                    objectName: "pendingOrdersTile"
                    width: dashboard.tileWidth
                    height: dashboard.rowHeight
                    label: "Pending Orders"
                    subLabel: dashboard.online ? dashboard.connectedText : "Internet Down since"
                    miniLabel: dashboard.online ? "" : tabletAdapter.lastInternetDown
                    value: tabletAdapter.pendingOrdersCount
                    iconSource: "qrc:/Resources/icons/dash_pending.svg"
                    clickable: !dashboard.dialogOpen
                    onClicked: dashboard.openSubView("qrc:/pages/PendingOrdersPage.qml")
                }
            }

            Row {
                spacing: dashboard.rowSpacing
                Rectangle {
                    width: 2 * dashboard.tileWidth + dashboard.rowSpacing
                    height: dashboard.rowHeight
                    border.color: "grey"
                    border.width: 1
                    Column {
                        x: 20
                        y: 20
                        width: parent.width - 40
                        spacing: 10
                        Text {
                            objectName: "dashboardInfoTitle"
                            width: parent.width
                            text: tabletAdapter.dashboardInfoTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 35
                            font.bold: true
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "dashboardInfoMsg"
                            width: parent.width
                            text: tabletAdapter.dashboardInfoMsg
                            textFormat: Text.PlainText
                            font.pixelSize: 30
                            wrapMode: Text.Wrap
                            maximumLineCount: 4
                            elide: Text.ElideRight
                        }
                    }
                }
                DashItemRow1 {
                    objectName: "printQueueTile"
                    width: dashboard.tileWidth
                    height: dashboard.rowHeight
                    label: "Pending print orders "
                    subLabel: "Printer queue"
                    value: dashboard.countText(tabletAdapter.pendingPrintOrders.length)
                    clickable: !dashboard.dialogOpen
                    onClicked: {
                        tabletAdapter.interruptIdle()
                        dashboard.openSubView("qrc:/pages/PrinterQueuePage.qml")
                    }
                }
            }

            Row {
                objectName: "broadcastRow"
                width: parent.width
                visible: tabletAdapter.broadcastMsg !== ""
                spacing: 10
                Text {
                    id: broadcastLabel
                    text: "Broadcast:"
                    textFormat: Text.PlainText
                    font.pixelSize: 30
                    font.bold: true
                }
                Text {
                    objectName: "broadcastMsg"
                    width: parent.width - broadcastLabel.width - parent.spacing
                    text: tabletAdapter.broadcastMsg
                    textFormat: Text.PlainText
                    font.pixelSize: 30
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
            }
        }
    }

    // Nothing of the dashboard below takes a tap while a sub-view is shown.
    RMMouseArea {
        anchors.fill: parent
        z: 10
        visible: dashboardSubViewLoader.visible
    }

    Loader {
        id: dashboardSubViewLoader
        objectName: "dashboardSubViewLoader"
        anchors.fill: parent
        z: 10
        visible: false
        onLoaded: tabletWindow.loadingIndicatorVisible = false
        onSourceChanged: {
            if (source.toString() === "")
                visible = false
        }
    }
}
