import QtQuick 2.11
import "../Resources"

// The orders stored on the tablet and not yet sent, in two tabs: new-admission pages and
// prescription pages. It filters the shared viewer proxy while it is shown and hands it back
// in its full state when it goes. The dashboard opens it in its sub-view loader.
Rectangle {
    id: pendingPage
    objectName: "PendingOrdersPage"

    property int gridRowNum: 4
    property int gridColNum: 3
    property alias currentGridViewDisplayedInex: grid.firstIndex
    property bool admissionPendingOrdersOpened: true
    property int admissionPendingOrdersCount: 0
    property int prescriptionPendingOrdersCount: 0
    readonly property bool dialogOpen: tabletWindowProperties.masterPopupVisible
    readonly property int shownCount: admissionPendingOrdersOpened ? admissionPendingOrdersCount
                                                                     : prescriptionPendingOrdersCount

    color: "white"

    function copyCounts() {
        admissionPendingOrdersCount = tabletAdapter.pendingAdmissionCount
        prescriptionPendingOrdersCount = tabletAdapter.pendingPrescriptionCount
    }

    // Shows only the waiting orders of the chosen tab, from freshly built viewer rows.
    function applyFilters() {
        tabletAdapter.viewerShowDesyncedOnly(true)
        tabletAdapter.viewerShowOrdersPreference(admissionPendingOrdersOpened ? "ADMISSION" : "PRESCRIPTION")
        if (searchField.text !== "")
            tabletAdapter.viewerSearchEventHandler(searchField.text)
    }

    function refresh() {
        searchField.text = ""
        tabletAdapter.prepareBinderViewer()
        applyFilters()
        copyCounts()
    }

    function restoreFilters() {
        tabletAdapter.viewerShowDesyncedOnly(false)
        tabletAdapter.viewerShowOrdersPreference("")
    }

    function chooseTab(admission) {
        tabletAdapter.interruptIdle()
        if (admissionPendingOrdersOpened === admission)
            return
        admissionPendingOrdersOpened = admission
        grid.pager.toFirst()
        refresh()
    }

    function close() {
        tabletAdapter.interruptIdle()
        tabletWindowProperties.setYomoKeyboardVisible(false)
        restoreFilters()
        dashboardSubViewLoader.visible = false
        dashboardSubViewLoader.source = ""
    }

    Component.onCompleted: refresh()

    onVisibleChanged: {
        if (visible)
            applyFilters()
        else
            restoreFilters()
    }

    Connections {
        target: tabletAdapter
        onPendingAdmissionCountChanged: pendingPage.copyCounts()
        onPendingPrescriptionCountChanged: pendingPage.copyCounts()
    }

    // Taps on the page reach nothing behind it.
    RMMouseArea {
        anchors.fill: parent
    }

    BackIcon {
        id: backArrow
        objectName: "pendingBackIcon"
        x: 100
        y: 10
        width: 70
        height: 70
        tapEnabled: !pendingPage.dialogOpen
        onClicked: pendingPage.close()
    }

    Rectangle {
        id: tabBar
        objectName: "pendingTabBar"
        anchors.top: backArrow.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 200
        height: 70
        radius: 10
        color: "white"
        border.color: "black"
        border.width: 1

        Row {
            anchors.fill: parent
            Repeater {
                model: [
                    { admission: true, title: "New Admission " },
                    { admission: false, title: "Prescription " }
                ]
                Rectangle {
                    readonly property bool chosen: pendingPage.admissionPendingOrdersOpened === modelData.admission
                    width: tabBar.width / 2
                    height: tabBar.height
                    radius: 10
                    color: chosen ? "black" : "transparent"
                    border.color: chosen ? "black" : "transparent"
                    border.width: 1
                    Text {
                        objectName: modelData.admission ? "admissionTabTitle" : "prescriptionTabTitle"
                        anchors.centerIn: parent
                        text: modelData.title + "(" + (modelData.admission ? pendingPage.admissionPendingOrdersCount
                                                                           : pendingPage.prescriptionPendingOrdersCount) + ")"
                        textFormat: Text.PlainText
                        color: parent.chosen ? "white" : "black"
                        font.pixelSize: 30
                    }
                    RMMouseArea {
                        objectName: modelData.admission ? "admissionTab" : "prescriptionTab"
                        anchors.fill: parent
                        enabled: !pendingPage.dialogOpen
                        onClicked: pendingPage.chooseTab(modelData.admission)
                    }
                }
            }
        }
    }

    Item {
        id: headerRow
        anchors.top: tabBar.bottom
        anchors.topMargin: 20
        x: 100
        width: parent.width - 200
        height: 70

        RMTextField {
            id: searchField
            objectName: "pendingSearchField"
            width: 450
            height: parent.height
            label: pendingPage.admissionPendingOrdersOpened ? "Search by Book No." : "Search by Name"
            keyBoardFieldHasIcon: true
            closeIcon: text !== ""
            keyboardImage: text === "" ? "qrc:/Resources/icons/search.svg" : "qrc:/Resources/icons/search_clearldpi.png"
            onTextChanged: {
                grid.pager.toFirst()
                tabletAdapter.viewerSearchEventHandler(text)
            }
        }

        GridCounters {
            objectName: "pendingCounters"
            anchors.right: refreshIcon.left
            anchors.rightMargin: 40
            anchors.verticalCenter: parent.verticalCenter
            total: pendingPage.shownCount
            currentPage: grid.pager.currentPage
            totalPages: grid.pager.totalPages
        }

        Image {
            id: refreshIcon
            objectName: "pendingRefreshIcon"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 60
            height: 60
            enabled: grid.count > 0
            opacity: enabled ? 1.0 : 0.5
            source: "qrc:/Resources/icons/refresh.svg"
            sourceSize.width: width
            sourceSize.height: height
            RMMouseArea {
                anchors.fill: parent
                enabled: !pendingPage.dialogOpen
                onClicked: {
                    tabletAdapter.interruptIdle()
                    pendingPage.refresh()
                }
            }
        }
    }

    Item {
        id: body
        anchors.top: headerRow.bottom
        anchors.topMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        width: parent.width

        PagedGrid {
            id: grid
            objectName: "pendingGrid"
            anchors.fill: parent
            visible: count > 0
            rows: pendingPage.gridRowNum
            columns: pendingPage.gridColNum
            tapEnabled: !pendingPage.dialogOpen
            model: tabletAdapter.binderViewerProxyModel
            onCountChanged: pendingPage.copyCounts()

            delegate: Item {
                width: grid.cellWidth
                height: grid.cellHeight
                PendingOrderItem {
                    objectName: "pendingTile" + index
                    anchors.fill: parent
                    anchors.margins: 10
                    admissionTab: pendingPage.admissionPendingOrdersOpened
                    patientName: model.patientName
                    pageNo: model.pageNo
                    dateTime: model.dateTime
                    unit: model.unit
                    pageAddress: model.pageAddress
                    bookId: model.bookId
                    status: model.status
                    draft: model.draft
                    sync: model.sync
                }
            }
        }

        Column {
            objectName: "pendingEmptyView"
            anchors.centerIn: parent
            visible: grid.count === 0
            spacing: 20
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 300
                height: 300
                source: "qrc:/Resources/icons/Orders_synced.png"
                sourceSize.width: width
                sourceSize.height: height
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
                text: "All Orders are synced already"
                textFormat: Text.PlainText
                font.pixelSize: 40
            }
        }
    }
}
