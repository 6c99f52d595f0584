import QtQuick 2.11
import "../Resources"
import "../Resources/recordtext.js" as RecordText

// The "Resident" section: the facility's residents as a paged grid of cards, searched by name
// or room and restricted to one unit. A card opens the resident's detail page in the same
// area; returning to the section shows that resident again until its back icon is used.
RMPage {
    id: residentList
    objectName: "residentList_page"

    property string patientCode: ""
    // Set before an editor opens over the page: the next hiding keeps search and unit.
    property bool openingEditor: false
    property int gridRowNum: 4
    property int gridColNum: 3
    property alias currentGridViewDisplayedInex: grid.firstIndex
    readonly property int currentPage: grid.pager.currentPage
    readonly property int totalPages: grid.pager.totalPages
    readonly property bool popupOpen: unitMenu.visible || tabletWindowProperties.masterPopupVisible || popupVisible
    property bool residentOpen: false
    // This page opened a page in the editor and waits for its rendering.
    property bool awaitingEditor: false
    // This page switched the loading indicator on.
    property bool loadingShown: false

    function showLoading(shown) {
        tabletWindow.loadingIndicatorVisible = shown
        loadingShown = shown
    }

    function accessNot(code, value) {
        return tabletAdapter.accessRoles[code] !== value
    }

    function openResident(code) {
        if (code === "")
            return
        tabletWindow.blockingAreaEnabled = true
        showLoading(true)
        tabletWindowProperties.setYomoKeyboardVisible(false)
        patientCode = code
        tabletAdapter.setDirectToViewerPrescriptionEditor(false)
        showLoading(!tabletAdapter.getPatientDetails_api(code))
    }

    function closeResident() {
        residentOpen = false
        appWindow.redirectToResidentDetailPage = ""
    }

    function onFakeCompleted() {
        showLoading(false)
        var redirect = appWindow.redirectToResidentDetailPage
        if (redirect !== "") {
            tabletWindow.blockingAreaEnabled = true
            tabletWindowProperties.setYomoKeyboardVisible(false)
            patientCode = redirect
            tabletAdapter.setDirectToViewerPrescriptionEditor(false)
            tabletAdapter.getPatientDetails_api(patientCode)
        } else {
            residentOpen = false
        }
        unitMenu.visible = false
    }

    function chooseUnit(unit) {
        tabletAdapter.interruptIdle()
        unitMenu.visible = false
        grid.pager.toFirst()
        tabletAdapter.residentsSortEventHandler(searchBar.searchText, unit)
    }

    // The detail page asks the list page to open an order page in the editor.
    function expectEditor() {
        openingEditor = true
        awaitingEditor = true
        tabletAdapter.setDirectToViewerPrescriptionEditor(false)
    }

    function openEditor(source) {
        if (!awaitingEditor)
            return
        awaitingEditor = false
        loadingShown = false
        tabletWindowProperties.switchPresciptionEditor(false, true, source, false, tabletAdapter.patientOrders.length)
    }

    // Hiding resets the list only after the page has been shown (not while the main window is
    // being built).
    property bool wasShown: false

    // The facade could not open the page this page asked for: nothing waits any longer.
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

    onVisibleChanged: {
        if (visible) {
            wasShown = true
        } else if (wasShown) {
            if (!openingEditor) {
                tabletAdapter.setResidentSortingCriteria("Default")
                tabletAdapter.residentsSortEventHandler(searchBar.searchText, "All Units")
                searchBar.searchText = ""
                awaitingEditor = false
            }
            unitMenu.visible = false
            if (loadingShown)
                showLoading(false)
        }
        openingEditor = false
    }

    Component.onDestruction: {
        if (loadingShown && typeof tabletWindow !== "undefined" && tabletWindow)
            tabletWindow.loadingIndicatorVisible = false
    }

    Connections {
        target: tabletAdapter
        onPatientDeatilsReady: {
            residentList.residentOpen = true
            appWindow.redirectToResidentDetailPage = residentList.patientCode
            residentList.showLoading(false)
            if (!tabletWindowProperties.isCoaching)
                tabletWindow.blockingAreaEnabled = false
        }
        onRenderedImageReady: residentList.openEditor(imageSource)
        onPrescriptionRendered: {
            if (!isRefresh)
                residentList.openEditor("")
        }
        onApiResponseReceived: {
            if (!residentList.visible || (apiType !== "PATIENT_LIST" && apiType !== "PATIENT_DETAILS"))
                return
            residentList.showLoading(false)
            if ((!apiSuccess || !serverResponseSuccess) && priority === 4) {
                tabletWindow.blockingAreaEnabled = false
                tabletWindowProperties.showMessage(true, message, false, true)
                tabletWindowProperties.centerMiddle = true
            }
        }
        onResidentListModelUpdated: grid.position()
    }

    Connections {
        target: tabletAdapter
        ignoreUnknownSignals: true
        onPrescriptionOpenRefused: residentList.openRefused(message)
    }

    Connections {
        target: tabletWindow
        onShowFirstResident: residentList.patientCode = tabletAdapter.getFirstPatientDetails()
    }

    contentItem: Item {
        Item {
            id: header
            width: parent.width
            height: 70

            BackIcon {
                objectName: "residentBackIcon"
                x: 20
                width: 70
                height: 70
                visible: residentList.residentOpen
                tapEnabled: !residentList.popupOpen
                onClicked: {
                    tabletAdapter.interruptIdle()
                    residentList.closeResident()
                }
            }

            SearchSortBar {
                id: searchBar
                anchors.fill: parent
                visible: !residentList.residentOpen
                spacing: 25
                unitFirst: true
                refreshAtEdge: true
                searchWidth: 430
                searchLabel: "Search by Name or Room"
                unitText: tabletAdapter.filteredResidentUnit
                refreshEnabled: tabletAdapter.accessRoles["RESIDTLREF"] === "X"
                tapEnabled: !residentList.popupOpen
                searchObjectName: "residentSearchField"
                unitObjectName: "unitFilter"
                unitTextObjectName: "unitFilterText"
                refreshObjectName: "residentRefreshIcon"
                onSearchTextChanged: {
                    grid.pager.toFirst()
                    tabletAdapter.residentsSearchEventHandler(searchText)
                }
                onUnitClicked: {
                    tabletAdapter.interruptIdle()
                    unitMenu.visible = true
                }
                onRefreshClicked: {
                    tabletAdapter.interruptIdle()
                    residentList.showLoading(true)
                    tabletAdapter.onResidentListRefreshClicked()
                }

                Image {
                    objectName: "addAdmissionIcon"
                    width: 60
                    height: 60
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: residentList.accessNot("NEWADMISSION", "N")
                    opacity: enabled ? 1.0 : 0.5
                    source: "qrc:/Resources/icons/add.png"
                    sourceSize.width: width
                    sourceSize.height: height
                    RMMouseArea {
                        anchors.fill: parent
                        enabled: !residentList.popupOpen
                        onClicked: {
                            residentList.openingEditor = true
                            tabletWindowProperties.createNewAdmission()
                        }
                    }
                }

                GridCounters {
                    objectName: "residentCounters"
                    anchors.verticalCenter: parent.verticalCenter
                    total: grid.count
                    currentPage: residentList.currentPage
                    totalPages: residentList.totalPages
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
                objectName: "residentGrid"
                anchors.fill: parent
                visible: !residentList.residentOpen && count > 0
                rows: residentList.gridRowNum
                columns: residentList.gridColNum
                tapEnabled: !residentList.popupOpen
                model: tabletAdapter.residentsProxyModel

                delegate: Item {
                    width: grid.cellWidth
                    height: grid.cellHeight

                    Rectangle {
                        objectName: "residentCard" + index
                        property string code: model.code
                        anchors.fill: parent
                        anchors.margins: 10
                        radius: 10
                        color: "white"
                        border.color: "black"
                        border.width: 1
                        enabled: residentList.accessNot("RESIDTL", "N")
                        opacity: enabled ? 1.0 : 0.5

                        Image {
                            width: parent.height * 0.4
                            height: width
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: parent.height * 0.05
                            source: "qrc:/Resources/icons/userprofilexhdpi.png"
                            sourceSize.width: width
                            sourceSize.height: height
                        }

                        Column {
                            x: 15
                            y: parent.height * 0.5
                            width: parent.width - 30
                            Text {
                                objectName: "residentName"
                                width: parent.width
                                text: RecordText.orNA(model.name)
                                textFormat: Text.PlainText
                                font.bold: true
                                font.pixelSize: 30
                                elide: Text.ElideRight
                            }
                            Row {
                                ResidentCardInfo {
                                    elementWidth: parent.parent.width * 0.6
                                    elementHeight: 26
                                    headerFontSize: 20
                                    bodyFontSize: 22
                                    headerText: "DOB"
                                    bodyText: RecordText.dayFirstToMonthFirst(model.dop)
                                }
                                ResidentCardInfo {
                                    elementWidth: parent.parent.width * 0.4
                                    elementHeight: 26
                                    headerFontSize: 20
                                    bodyFontSize: 22
                                    headerText: "Room"
                                    bodyText: RecordText.orNA(model.room)
                                }
                            }
                            Row {
                                ResidentCardInfo {
                                    elementWidth: parent.parent.width * 0.6
                                    elementHeight: 26
                                    headerFontSize: 20
                                    bodyFontSize: 22
                                    headerText: "HCN#"
                                    bodyText: RecordText.orNA(model.hcn)
                                }
                                ResidentCardInfo {
                                    elementWidth: parent.parent.width * 0.4
                                    elementHeight: 26
                                    headerFontSize: 20
                                    bodyFontSize: 22
                                    headerText: "Unit"
                                    bodyText: RecordText.orNA(model.unit)
                                }
                            }
                        }

                        RMMouseArea {
                            anchors.fill: parent
                            enabled: !residentList.popupOpen && parent.code !== ""
                            onClicked: {
                                tabletAdapter.interruptIdle()
                                residentList.openResident(parent.code)
                            }
                        }
                    }
                }
            }

            Column {
                objectName: "residentEmptyView"
                anchors.centerIn: parent
                visible: !residentList.residentOpen && grid.count === 0
                spacing: 20
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No resident found"
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 50
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Please search by different name/room#"
                    textFormat: Text.PlainText
                    font.pixelSize: 30
                }
            }

            ResidentDetailPage {
                id: detailPage
                objectName: "residentDetailPage"
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                visible: residentList.residentOpen
                listPage: residentList
            }
        }

        // While the unit menu is open, a tap anywhere else closes it.
        RMMouseArea {
            anchors.fill: parent
            visible: unitMenu.visible
            onClicked: unitMenu.visible = false
        }

        UnitMenu {
            id: unitMenu
            objectName: "residentUnitMenu"
            x: 20
            anchors.top: separator.bottom
            visible: false
            units: tabletAdapter.units
            selectedUnit: tabletAdapter.filteredResidentUnit
            maximumHeight: body.height
            onChosen: residentList.chooseUnit(unit)
        }
    }
}
