import QtQuick 2.11
import "recordtext.js" as RecordText

// The order viewer of the binder page: the facility's recent orders (server and archived) as
// a paged grid, searched by name or page number, restricted to a unit and to a date range of
// at most five days. A tile opens its order in the prescription or admission editor.
Item {
    id: viewer
    objectName: "binderForViewer"

    property int gridRowNum: 4
    property int gridColNum: 3
    property alias currentGridViewDisplayedInex: grid.firstIndex
    // Set before an editor opens from a tile: the next hiding keeps the filters.
    property bool openingEditor: false
    // A date range has been applied; cleared as soon as either date changes.
    property bool filteredInfo: false
    // The boxes' dates as "MM/dd/yyyy"; empty while a box shows its placeholder.
    property string fromDate: ""
    property string toDate: ""
    // The box the calendar writes into ("from" or "to").
    property string calendarTarget: ""
    readonly property bool popupOpen: unitMenu.visible || calendar.visible || legend.visible || notice.visible
                                      || tabletWindowProperties.masterPopupVisible
    property bool awaitingEditor: false
    property bool loadingShown: false

    function showLoading(shown) {
        tabletWindow.loadingIndicatorVisible = shown
        loadingShown = shown
    }

    function showNotice(text) {
        notice.popupBody = text
        notice.visible = true
    }

    onFromDateChanged: filteredInfo = false
    onToDateChanged: filteredInfo = false

    // Searches the boxes' range. The range is written to the facade only when the facade takes
    // it, so a refused range leaves the last accepted one in force.
    function searchRange(moveToFirst) {
        var from = RecordText.monthFirstToIso(fromDate)
        var to = RecordText.monthFirstToIso(toDate)
        if (!tabletAdapter.viewerSearch(from, to)) {
            showNotice("Please select any 5 days interval only.")
            return false
        }
        tabletAdapter.binderFromDate = from
        tabletAdapter.binderToDate = to
        if (moveToFirst)
            grid.pager.toFirst()
        showLoading(true)
        return true
    }

    function searchIconClicked() {
        tabletAdapter.interruptIdle()
        if (filteredInfo) {
            fromDate = ""
            toDate = ""
            searchRange(true)
            return
        }
        if (fromDate === "" || toDate === "") {
            showNotice("Please select start and end date to search the data")
            return
        }
        if (searchRange(true))
            filteredInfo = true
    }

    function refresh() {
        tabletAdapter.interruptIdle()
        if (tabletAdapter.viewerSearch(tabletAdapter.binderFromDate, tabletAdapter.binderToDate))
            showLoading(true)
    }

    function openCalendar(target) {
        tabletAdapter.interruptIdle()
        calendarTarget = target
        var shown = target === "from" ? fromDate : toDate
        var parts = shown.split("/")
        calendar.set(parts.length === 3 ? new Date(Number(parts[2]), Number(parts[0]) - 1, Number(parts[1])) : new Date())
        calendar.visible = true
    }

    function dateChosen(date) {
        var text = Qt.formatDate(date, "MM/dd/yyyy")
        if (calendarTarget === "from")
            fromDate = text
        else
            toDate = text
        calendar.visible = false
    }

    function chooseUnit(unit) {
        tabletAdapter.interruptIdle()
        unitMenu.visible = false
        grid.pager.toFirst()
        tabletAdapter.viewerSortEventHandler(searchBar.searchText, unit)
    }

    function resetFilters() {
        tabletAdapter.viewerSortEventHandler(searchBar.searchText, "All Units")
        fromDate = ""
        toDate = ""
        searchBar.searchText = ""
        tabletAdapter.binderFromDate = ""
        tabletAdapter.binderToDate = ""
        tabletAdapter.viewerSearch("", "")
    }

    function openPrescriptionRow(row, index) {
        var synced = row.sync
        // A server page needs its page-info code and metadata, an archived one its committed ink
        // file (a page the server never knew has no page-info code).
        if (row.patientCode === "" || (synced ? row.pageInfoCOde === "" || row.metaData === "" : row.vdfFile === ""))
            return
        openingEditor = true
        tabletAdapter.interruptIdle()
        tabletWindowProperties.enablePrescriptionEdit = tabletAdapter.accessRoles["BINDERPRESCRIP"] === "X"
        tabletWindow.blockingAreaEnabled = true
        showLoading(true)
        tabletWindowProperties.prescriptionOpenFromResident = false
        tabletWindowProperties.selectedPaperBackgroundSource = row.paperTypeVersionCode === ""
                ? "" : tabletAdapter.getPaperImageUrl(row.paperTypeVersionCode)
        tabletWindowProperties.selectedPrescriptionIndex = index
        tabletWindowProperties.selectedPageAddress = RecordText.orNA(row.pageAddress)
        tabletWindowProperties.selectedPageLastUpdate = RecordText.orNA(row.dateTime)
        tabletWindowProperties.selectedPageInfoCode = row.pageInfoCOde
        tabletWindowProperties.selectedPaperTypeVersionCode = row.paperTypeVersionCode
        tabletWindowProperties.prescriptionInSync = synced
        tabletWindowProperties.selectedPageCrclData = row.crclData
        awaitingEditor = true
        tabletAdapter.setDirectToViewerPrescriptionEditor(true)
        if (synced)
            tabletAdapter.onSyncBinderForPrescriptionClicked(row.metaData, row.patientCode, row.pageInfoCOde,
                                                             row.pageAddress, row.paperTypeCode, row.paperTypeVersionCode)
        else
            tabletAdapter.onUnsyncBinderForPrescriptionClicked(row.patientCode, row.pageInfoCOde, row.vdfFile)
    }

    function openAdmissionRow(row) {
        showLoading(true)
        openingEditor = true
        tabletWindowProperties.enableNewAdmissionEdit = tabletAdapter.accessRoles["BINDERNEWADM"] === "X"
        tabletWindowProperties.admissionInSync = row.sync
        tabletWindowProperties.orderWasDraft = row.draft
        tabletWindowProperties.bookPagesData = row.admissionItem
        tabletWindowProperties.admissionFromBinder = true
        if (tabletAdapter.addLegacyPagesToAdmissionBook(row.admissionItem, row.bookId, row.sync)) {
            tabletAdapter.admissionBookNavigate(0, 0, true)
        } else {
            showLoading(false)
            showNotice("Detail download in Progress Please wait.")
        }
    }

    function openRow(row, index) {
        if (row.admission)
            openAdmissionRow(row)
        else
            openPrescriptionRow(row, index)
    }

    function openEditor(source, isBinder, total) {
        if (!awaitingEditor)
            return
        awaitingEditor = false
        loadingShown = false
        tabletWindowProperties.switchPresciptionEditor(false, true, source, isBinder, total)
    }

    // The facade could not open the page this view asked for: nothing waits any longer.
    function openRefused(message) {
        if (!awaitingEditor)
            return
        awaitingEditor = false
        openingEditor = false
        showLoading(false)
        tabletWindow.blockingAreaEnabled = false
        tabletWindowProperties.showMessage(true, message, false, true)
        tabletWindowProperties.centerMiddle = true
    }

    Component.onCompleted: {
        tabletAdapter.viewerShowOrdersPreference("")
        tabletAdapter.viewerShowDesyncedOnly(false)
    }

    Component.onDestruction: {
        if (loadingShown && typeof tabletWindow !== "undefined" && tabletWindow)
            tabletWindow.loadingIndicatorVisible = false
    }

    // Hiding resets the filters only after the view has been shown (not while the main window
    // is being built).
    property bool wasShown: false

    onVisibleChanged: {
        if (visible) {
            wasShown = true
        } else if (wasShown) {
            if (!openingEditor) {
                resetFilters()
                awaitingEditor = false
            }
            unitMenu.visible = false
            calendar.visible = false
            if (loadingShown)
                showLoading(false)
        }
        openingEditor = false
    }

    Connections {
        target: tabletAdapter
        onViewerRenderedImageReady: viewer.openEditor(imageSource, true, grid.count)
        onPrescriptionRendered: {
            if (!isRefresh)
                viewer.openEditor("", true, grid.count)
        }
        onBinderPrescriptionModelUpdated: grid.position()
        onApiResponseReceived: {
            if (!viewer.visible)
                return
            if (["BINDER_VIEWER", "PATIENT_ORDER_DETAILS", "PATIENT_ORDER_DETAILS_PRESCRIPTION",
                 "PATIENT_ORDER_DETAILS_ADMISSION"].indexOf(apiType) < 0)
                return
            viewer.showLoading(false)
            if ((!apiSuccess || !serverResponseSuccess) && priority === 4) {
                viewer.awaitingEditor = false
                tabletWindow.blockingAreaEnabled = false
                tabletWindowProperties.showMessage(true, message, false, true)
                tabletWindowProperties.centerMiddle = true
            }
        }
    }

    Connections {
        target: tabletAdapter
        ignoreUnknownSignals: true
        onPrescriptionOpenRefused: viewer.openRefused(message)
    }

    Connections {
        target: tabletWindowProperties
        onNavigateBinderGridToIndex: {
            if (newIndex < 0 || newIndex >= grid.count)
                return
            grid.currentIndex = newIndex
            if (grid.currentItem)
                grid.currentItem.open()
            grid.position()
        }
    }

    Item {
        id: header
        width: parent.width
        height: 70

        SearchSortBar {
            id: searchBar
            anchors.fill: parent
            spacing: 15
            searchWidth: 340
            searchLabel: "Search Order Page #"
            unitText: tabletAdapter.filteredBinderUnit
            refreshEnabled: tabletAdapter.accessRoles["BINDERPRESCRIP"] === "X"
            tapEnabled: !viewer.popupOpen
            searchObjectName: "binderSearchField"
            unitObjectName: "binderUnitFilter"
            unitTextObjectName: "binderUnitText"
            refreshObjectName: "binderRefreshIcon"
            onSearchTextChanged: {
                grid.pager.toFirst()
                tabletAdapter.viewerSearchEventHandler(searchText)
            }
            onUnitClicked: {
                tabletAdapter.interruptIdle()
                unitMenu.visible = true
            }
            onRefreshClicked: viewer.refresh()

            Repeater {
                model: [
                    { target: "from", placeholder: "Select from Date" },
                    { target: "to", placeholder: "Select to Date" }
                ]
                Rectangle {
                    readonly property string shown: modelData.target === "from" ? viewer.fromDate : viewer.toDate
                    objectName: modelData.target + "DateBox"
                    width: 265
                    height: parent.height
                    border.color: "black"
                    border.width: 1
                    Image {
                        id: calendarIcon
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 40
                        source: "qrc:/Resources/icons/calendar.svg"
                        sourceSize.width: width
                        sourceSize.height: height
                    }
                    Text {
                        objectName: modelData.target + "DateText"
                        anchors.left: calendarIcon.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.shown === "" ? modelData.placeholder : parent.shown
                        textFormat: Text.PlainText
                        color: parent.shown === "" ? "grey" : "black"
                        font.pixelSize: 22
                    }
                    RMMouseArea {
                        anchors.fill: parent
                        enabled: !viewer.popupOpen
                        onClicked: viewer.openCalendar(modelData.target)
                    }
                }
            }

            Image {
                objectName: "dateSearchIcon"
                width: 50
                height: 50
                anchors.verticalCenter: parent.verticalCenter
                source: viewer.filteredInfo ? "qrc:/Resources/icons/search_clearldpi.png" : "qrc:/Resources/icons/search.svg"
                sourceSize.width: width
                sourceSize.height: height
                RMMouseArea {
                    anchors.fill: parent
                    anchors.margins: -10
                    enabled: !viewer.popupOpen
                    onClicked: viewer.searchIconClicked()
                }
            }
        }
    }

    Rectangle {
        id: separator
        anchors.top: header.bottom
        anchors.topMargin: 10
        width: parent.width
        height: 1
        color: "black"
    }

    Item {
        id: body
        anchors.top: separator.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        width: parent.width

        PagedGrid {
            id: grid
            objectName: "binderGrid"
            anchors.fill: parent
            anchors.topMargin: 70
            visible: count > 0
            rows: viewer.gridRowNum
            columns: viewer.gridColNum
            tapEnabled: !viewer.popupOpen
            model: tabletAdapter.binderViewerProxyModel

            delegate: Item {
                id: cell
                width: grid.cellWidth
                height: grid.cellHeight

                function open() {
                    viewer.openRow(model, index)
                }

                BinderForViewerItem {
                    objectName: "binderTile" + index
                    anchors.fill: parent
                    anchors.margins: 10
                    enabled: tabletAdapter.accessRoles["BINDERPRESCRIP"] !== "N"
                    opacity: enabled ? 1.0 : 0.5
                    admission: model.admission
                    bookId: model.bookId
                    pageNo: model.pageNo
                    patientName: model.patientName
                    dateTime: model.dateTime
                    unit: model.unit
                    pageAddress: model.pageAddress
                    status: model.status
                    draft: model.draft
                    sync: model.sync

                    RMMouseArea {
                        anchors.fill: parent
                        enabled: !viewer.popupOpen
                        onClicked: cell.open()
                    }
                }
            }
        }

        Image {
            objectName: "legendIcon"
            anchors.right: parent.right
            anchors.rightMargin: 30
            width: 60
            height: 60
            visible: grid.count > 0
            source: "qrc:/Resources/icons/residentinfo.png"
            sourceSize.width: width
            sourceSize.height: height
            RMMouseArea {
                anchors.fill: parent
                enabled: !viewer.popupOpen
                onClicked: {
                    tabletAdapter.interruptIdle()
                    legend.visible = true
                }
            }
        }

        Column {
            objectName: "binderEmptyView"
            anchors.centerIn: parent
            visible: grid.count === 0
            spacing: 20
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 250
                height: 250
                source: "qrc:/Resources/icons/No_Prescriptionfoundldpi.png"
                sourceSize.width: width
                sourceSize.height: height
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No Prescriptions Found"
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 50
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Add by clicking the button below"
                textFormat: Text.PlainText
                font.pixelSize: 30
            }
            Rectangle {
                objectName: "addPrescriptionButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 420
                height: 90
                color: "black"
                enabled: tabletAdapter.accessRoles["PRESCRIPWRITE"] === "X"
                opacity: enabled ? 1.0 : 0.5
                Row {
                    anchors.centerIn: parent
                    spacing: 15
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 50
                        height: 50
                        source: "qrc:/Resources/icons/addNewDrugldpi.png"
                        sourceSize.width: width
                        sourceSize.height: height
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Add Prescription"
                        textFormat: Text.PlainText
                        color: "white"
                        font.bold: true
                        font.pixelSize: 34
                    }
                }
                RMMouseArea {
                    anchors.fill: parent
                    enabled: !viewer.popupOpen
                    onClicked: {
                        tabletAdapter.interruptIdle()
                        tabletWindowProperties.navigateToPage(1)
                    }
                }
            }
        }
    }

    // While the unit menu or the calendar is open, a tap anywhere else closes it.
    RMMouseArea {
        anchors.fill: parent
        visible: unitMenu.visible || calendar.visible
        z: 1
        onClicked: {
            unitMenu.visible = false
            calendar.visible = false
        }
    }

    RMCalender {
        id: calendar
        objectName: "binderCalendar"
        z: 2
        width: 800
        height: 400
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: separator.bottom
        anchors.topMargin: 10
        visible: false
        enableFutureDates: false
        onClicked: viewer.dateChosen(date)
    }

    UnitMenu {
        id: unitMenu
        objectName: "binderUnitMenu"
        z: 2
        anchors.right: parent.right
        anchors.rightMargin: 50
        anchors.top: header.bottom
        anchors.topMargin: 10
        visible: false
        units: tabletAdapter.units
        selectedUnit: tabletAdapter.filteredBinderUnit
        maximumHeight: body.height
        onChosen: viewer.chooseUnit(unit)
    }

    BinderHelpPopup {
        id: legend
        objectName: "binderLegend"
        z: 3
        anchors.fill: parent
        visible: false
    }

    RMSingleButtonPopup {
        id: notice
        objectName: "binderNotice"
        z: 3
        anchors.fill: parent
        visible: false
    }
}
