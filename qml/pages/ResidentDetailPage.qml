import QtQuick 2.11
import "../Resources"
import "../Resources/recordtext.js" as RecordText

// One resident inside the resident list page: the details card, the resident's order pages
// and the round "Write Prescription" button. A page opens in the prescription editor through
// the facade; the list page shows the editor when the page has been rendered.
Item {
    id: detailPage

    // The resident list page that holds this page (its patientCode and editor hand-off).
    property Item listPage: null
    property bool lastUserClickIsNewPrescription: false
    readonly property bool popupOpen: listPage ? listPage.popupOpen : false

    function refreshAge() {
        var born = tabletAdapter.patientInfoObj.patientDateOB
        detailsCard.age = RecordText.isEmpty(born) ? "N/A" : tabletAdapter.getResidentAge(born)
    }

    function openOrder(index) {
        var entry = tabletAdapter.patientOrders[index]
        var code = listPage.patientCode
        if (!entry || code === "")
            return
        var synced = String(entry.sync) === "1"
        // A server page opens by its page-info code, an archived one by its committed ink file
        // (a page the server never knew has no page-info code).
        if (synced ? RecordText.isEmpty(entry.page_info_code) : RecordText.isEmpty(entry.vdfFile))
            return
        var pageInfoCode = RecordText.isEmpty(entry.page_info_code) ? "" : String(entry.page_info_code)
        var source = ordersViewer.imageSourceOf(entry)
        tabletAdapter.interruptIdle()
        listPage.showLoading(true)
        tabletWindow.blockingAreaEnabled = true
        listPage.expectEditor()
        tabletWindowProperties.prescriptionOpenFromResident = true
        tabletWindowProperties.enablePrescriptionEdit = tabletAdapter.accessRoles["PRESCRIPTION"] === "X"
        tabletWindowProperties.selectedPaperBackgroundSource = source
        tabletWindowProperties.selectedPrescriptionIndex = index
        tabletWindowProperties.selectedPageAddress = ordersViewer.pageAddressOf(entry)
        tabletWindowProperties.selectedPaperTypeVersionCode = RecordText.isEmpty(entry.paper_type_version_code)
                ? "" : String(entry.paper_type_version_code)
        tabletWindowProperties.selectedPageLastUpdate = RecordText.orNA(entry.dis_dt_last_used)
        tabletWindowProperties.selectedPageInfoCode = pageInfoCode
        tabletWindowProperties.prescriptionInSync = synced
        tabletWindowProperties.selectedPageCrclData = RecordText.orNA(tabletAdapter.patientInfoObj.patientCrclData)
        if (synced)
            tabletAdapter.onSyncPrescriptionViewed(code, pageInfoCode, source)
        else
            tabletAdapter.onUnsyncPrescriptionViewed(pageInfoCode, String(entry.vdfFile))
    }

    onVisibleChanged: {
        if (visible)
            refreshAge()
    }

    Connections {
        target: tabletAdapter
        onPatientInfoObjChanged: {
            if (detailPage.visible)
                detailPage.refreshAge()
        }
        onFileDownloaded: ordersViewer.downloaded(fileUniqueKey)
        onApiResponseReceived: {
            // Hidden under the editor, the page still hears about the page it asked for.
            if (!detailPage.visible && !detailPage.listPage.awaitingEditor)
                return
            if (apiType !== "PATIENT_DETAILS" && apiType !== "PATIENT_NEXT_PREV_PAGE_INFO"
                    && apiType !== "PATIENT_ORDER_DETAILS_PRESCRIPTION")
                return
            detailPage.listPage.showLoading(false)
            if ((!apiSuccess || !serverResponseSuccess) && priority === 4) {
                detailPage.listPage.awaitingEditor = false
                if (detailPage.lastUserClickIsNewPrescription) {
                    tabletWindowProperties.writeNewPrescription()
                } else {
                    tabletWindow.blockingAreaEnabled = false
                    tabletWindowProperties.showMessage(true, message, false, true)
                    tabletWindowProperties.centerMiddle = true
                }
            }
            detailPage.lastUserClickIsNewPrescription = false
        }
    }

    Connections {
        target: tabletWindowProperties
        // Also while hidden: the editor's arrows ask for the open resident's pages.
        onNavigateResidentDetailsGridToIndex: {
            if (!detailPage.listPage || !detailPage.listPage.residentOpen)
                return
            if (tabletAdapter.patientOrders.length === 0)
                tabletWindowProperties.writeNewPrescription()
            else
                detailPage.openOrder(newIndex)
        }
    }

    PrescriptionDetailsCard {
        id: detailsCard
        objectName: "prescriptionDetailsCard"
        width: parent.width
        height: detailPage.height * 0.25 + 30
        patientInfo: tabletAdapter.patientInfoObj
        allergies: tabletAdapter.allergyList
        refreshEnabled: tabletAdapter.accessRoles["RESIDTLREF"] === "X"
        tapEnabled: !detailPage.popupOpen
        onRefreshClicked: {
            tabletAdapter.interruptIdle()
            detailPage.listPage.showLoading(true)
            tabletAdapter.onResidentCardRefreshClicked(detailPage.listPage.patientCode)
        }
    }

    PrescriptionsViewer {
        id: ordersViewer
        objectName: "prescriptionsViewer"
        anchors.top: detailsCard.bottom
        width: parent.width
        height: (detailPage.height * 0.75 - 30) * 0.8
        orders: tabletAdapter.patientOrders
        formsRoot: "file:///" + applicationDirPath
        tilesEnabled: tabletAdapter.accessRoles["PRESCRIPTION"] !== "N"
        tapEnabled: !detailPage.popupOpen
        onTileClicked: detailPage.openOrder(index)
    }

    Item {
        id: buttonStrip
        anchors.top: ordersViewer.bottom
        width: parent.width
        height: (detailPage.height * 0.75 - 30) * 0.2
        enabled: tabletAdapter.accessRoles["PRESCRIPWRITE"] === "X"
        opacity: enabled ? 1.0 : 0.5

        Rectangle {
            objectName: "writePrescriptionButton"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height * 0.8
            width: height
            radius: height / 2
            color: "black"

            Column {
                anchors.centerIn: parent
                spacing: 4
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 50
                    height: 50
                    source: "qrc:/Resources/icons/addNewDrugldpi.png"
                    sourceSize.width: width
                    sourceSize.height: height
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: "Write\nPrescription"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 24
                }
            }

            RMMouseArea {
                anchors.fill: parent
                enabled: !detailPage.popupOpen
                onClicked: {
                    tabletAdapter.interruptIdle()
                    detailPage.lastUserClickIsNewPrescription = true
                    tabletWindowProperties.navigateResidentDetailsGridToIndex(0)
                }
            }
        }
    }
}
