import QtQuick 2.11
import "../Resources"

// The pages waiting in the print queue, four at a time (two by two), shown over the dashboard
// in its sub-view loader. A tap on a page, or the clear icon for all of them, asks before the
// print is cancelled. The list follows the facade's pendingPrintOrders.
RMPage {
    id: queuePage
    objectName: "PrinterQueuePage"

    readonly property int tilesPerPage: 4
    property alias currentGridViewDisplayedInex: pager.firstIndex
    readonly property int ordersCount: tabletAdapter.pendingPrintOrders.length
    readonly property int pageNumber: pager.currentPage
    readonly property int pageCount: pager.totalPages
    readonly property bool dialogOpen: tabletWindowProperties.masterPopupVisible || popupVisible
    readonly property var shownOrders: tabletAdapter.pendingPrintOrders.slice(
                                           currentGridViewDisplayedInex, currentGridViewDisplayedInex + tilesPerPage)
    property string selectedOrderPath: ""

    // A shorter list (pages printed or cancelled) never leaves the view past its end.
    GridPager {
        id: pager
        count: queuePage.ordersCount
        pageSize: queuePage.tilesPerPage
    }

    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function showPreviousPage() {
        tabletAdapter.interruptIdle()
        pager.previous()
    }

    function showNextPage() {
        tabletAdapter.interruptIdle()
        pager.next()
    }

    function ask(question, accepted) {
        tabletWindowProperties.showMessage(false, question, false, true)
        tabletWindowProperties.button1Text = "Ok"
        tabletWindowProperties.button2Text = "Cancel"
        tabletWindowProperties.centerMiddle = true
        tabletWindowProperties.acceptCallback = accepted
    }

    function askCancelAll() {
        ask("You are going to cancel all pending print orders.\nAre you sure?", function() {
            tabletAdapter.removePrinterPage("", true)
            queuePage.currentGridViewDisplayedInex = 0
        })
    }

    function askCancelOne(path) {
        selectedOrderPath = path
        tabletAdapter.interruptIdle()
        ask("You are going to cancel print of selected order.\nAre you sure?", function() {
            tabletAdapter.removePrinterPage(queuePage.selectedOrderPath, false)
        })
    }

    function close() {
        tabletAdapter.interruptIdle()
        console.log(tabletAdapter.timeStamp(), "pending orders back clicked")
        dashboardSubViewLoader.visible = false
        dashboardSubViewLoader.source = ""
    }

    contentItem: Rectangle {
        color: "white"

        // Taps on the page reach nothing behind it.
        RMMouseArea {
            anchors.fill: parent
        }

        Item {
            id: header
            width: parent.width
            height: 70

            BackIcon {
                id: backArrow
                objectName: "queueBackIcon"
                x: 30
                width: 70
                height: 70
                tapEnabled: !queuePage.dialogOpen
                onClicked: queuePage.close()
            }

            Text {
                anchors.left: backArrow.right
                anchors.leftMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                text: "Printer Queue"
                textFormat: Text.PlainText
                font.pixelSize: 40
            }

            Row {
                anchors.right: clearIcon.left
                anchors.rightMargin: 60
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Text {
                    text: "Total : "
                    textFormat: Text.PlainText
                    color: "grey"
                    font.pixelSize: 25
                }
                Text {
                    objectName: "queueTotal"
                    text: queuePage.ordersCount
                    textFormat: Text.PlainText
                    font.pixelSize: 25
                }
                Item {
                    width: 30
                    height: 1
                }
                Text {
                    text: "Page : "
                    textFormat: Text.PlainText
                    color: "grey"
                    font.pixelSize: 25
                }
                Text {
                    objectName: "queuePage"
                    text: queuePage.pageNumber + "/" + queuePage.pageCount
                    textFormat: Text.PlainText
                    font.pixelSize: 25
                }
            }

            Image {
                id: clearIcon
                objectName: "queueClearIcon"
                width: 60
                height: 60
                anchors.right: parent.right
                anchors.rightMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                enabled: queuePage.ordersCount > 0
                opacity: enabled ? 1.0 : 0.5
                source: "qrc:/Resources/icons/search_clearldpi.png"
                sourceSize.width: width
                sourceSize.height: height
                RMMouseArea {
                    anchors.fill: parent
                    anchors.margins: -30
                    enabled: !queuePage.dialogOpen
                    onClicked: queuePage.askCancelAll()
                }
            }
        }

        Column {
            objectName: "queueEmptyView"
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            visible: queuePage.ordersCount === 0

            Item {
                width: 1
                height: parent.height * 0.25
            }
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: height
                height: parent.height * 0.3
                source: "qrc:/Resources/icons/Orders_synced.png"
                sourceSize.width: width
                sourceSize.height: height
                fillMode: Image.PreserveAspectFit
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Wow!"
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 50
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "All Orders are printed already"
                textFormat: Text.PlainText
                font.pixelSize: 50
            }
        }

        Item {
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            visible: queuePage.ordersCount > 0

            Image {
                id: leftArrow
                objectName: "queueLeftArrow"
                width: 60
                height: 60
                anchors.left: parent.left
                anchors.leftMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                enabled: pager.canGoBack
                opacity: enabled ? 1.0 : 0.5
                source: "qrc:/Resources/icons/backmdpi.png"
                sourceSize.width: width
                sourceSize.height: height
                RMMouseArea {
                    anchors.fill: parent
                    enabled: !queuePage.dialogOpen
                    onClicked: queuePage.showPreviousPage()
                }
            }

            GridView {
                id: grid
                objectName: "queueGrid"
                anchors.left: leftArrow.right
                anchors.right: rightArrow.left
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                height: parent.height
                interactive: false
                clip: true
                cacheBuffer: 0
                cellWidth: width / 2
                cellHeight: height / 2
                model: queuePage.shownOrders

                delegate: Item {
                    width: grid.cellWidth
                    height: grid.cellHeight

                    PrintQueueItem {
                        objectName: "queueTile" + index
                        anchors.fill: parent
                        imageSource: queuePage.textOf(modelData.orderPath)
                        leftHeaderText: convertDMY2MDY(modelData.orderDate, "/", "/", 0, 1, 2)
                        rightHeaderText: queuePage.textOf(modelData.orderTime)
                    }

                    RMMouseArea {
                        anchors.fill: parent
                        enabled: !queuePage.dialogOpen
                        onClicked: queuePage.askCancelOne(queuePage.textOf(modelData.orderPath))
                    }
                }
            }

            Image {
                id: rightArrow
                objectName: "queueRightArrow"
                width: 60
                height: 60
                anchors.right: parent.right
                anchors.rightMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                enabled: pager.canGoForward
                opacity: enabled ? 1.0 : 0.5
                source: "qrc:/Resources/icons/nextmdpi.png"
                sourceSize.width: width
                sourceSize.height: height
                RMMouseArea {
                    anchors.fill: parent
                    enabled: !queuePage.dialogOpen
                    onClicked: queuePage.showNextPage()
                }
            }
        }
    }
}
