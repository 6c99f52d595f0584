import QtQuick 2.11

// The prescription editor: one prescription page of a resident or a binder, the form image with
// the rendered ink over it, written on with the pen. It saves and sends, prints, navigates and
// discards through the facade, and shows the page's history, the resident's information, the
// abbreviation guidelines and the LU code list.
//
// It extends the order editors' frame with the form, its fields and the ink, the exit and history
// buttons, its own dialogs and the bottom bar.
//
// An editor reacts only to the outcome of its own send: Save & Send sets awaitingOutcome and
// the first outcome that arrives while it is set is the answer; any other outcome (an archived
// order sent again, an earlier page) changes nothing on screen.
OrderEditorFrame {
    id: root

    property int totalPrescriptions: 0
    property bool isNewPrescription: false
    property bool localRender: false
    property double prescriptionImgFieldsFontSizeController: 2.7
    property string residentAge: ""
    property bool modelTypeBinder: false
    property bool writingEnabled: false
    property bool pageLocked: false

    property bool awaitingOutcome: false
    property bool openingBlankPage: false
    property var refusal: null
    readonly property string imageSource: background.source.toString()
    property string timeStampText: ""
    property var fieldList: []

    printAllowed: tabletAdapter.accessRoles["PRESCRIPLOCALPRINT"] === "X"
    printerEnabled: tabletAdapter.printerEnabled
    screenLocked: tabletAdapter.screenLocked
    cloudIcon: tabletAdapter.cloudIcon
    // The side buttons lie over the form and under the ink.
    sideButtonsZ: 1.5
    sideColumnY: 100
    navigationShown: showUtils && tabletWindowProperties.prescriptionOpenFromResident
    canGoBack: tabletWindowProperties.selectedPrescriptionIndex > 0
    canGoForward: tabletWindowProperties.selectedPrescriptionIndex < totalPrescriptions - 1
    ownDialogsVisible: historyBubble.visible || residentInfo.visible || instructions.visible || luDialog.visible
    readonly property string unsentLeaveText: "Some data written on this page is not yet sent.\nAre you sure you want to leave without sending?"
    readonly property string unsentNavigateText: "Some data written on this page is not yet sent.\nAre you sure you want to navigate without sending?"
    readonly property string offlineText: "Your Prescription is saved in the device and will be synced once internet is connected."
    readonly property string successText: "Prescription saved successfully"
    readonly property string notSavedText: "The prescription could not be saved on the device. Your writing is still on the page, please try again."

    function setImageSource(source) {
        if (source && source !== background.source.toString())
            background.source = source
    }

    function reloadOverlay() {
        overlay.source = ""
        overlay.source = "file:///" + applicationDirPath + "prescriptionInkLayer.png"
        resolveTimeStampFormat()
    }

    function clearOverlayInk() {
        overlay.source = ""
        resolveTimeStampFormat()
    }

    function resolveTimeStampFormat() {
        var lastUpdate = tabletWindowProperties.selectedPageLastUpdate
        // "N/A" (a page never saved) is shown as it is, not taken apart as a date.
        timeStampText = lastUpdate === "N/A" ? lastUpdate : convertDMYTime2MDYTime(lastUpdate, "/", 2, 1, 0)
        var version = tabletWindowProperties.selectedPaperTypeVersionCode
        if (version === "")
            version = tabletAdapter.facilityBlankPaperVersionCode
        var fields = tabletAdapter.paperFieldsData[version]
        fieldList = fields === undefined ? [] : fields
    }

    function keepInkDataSilently() {
        tabletAdapter.renderCurrentPrescriptionPage(tabletWindowProperties.selectedPageInfoCode, true)
    }

    function hideDialogs() {
        hidePrintDialogs()
        historyBubble.visible = false
        residentInfo.visible = false
        instructions.visible = false
        luDialog.visible = false
    }

    function closeEditor() {
        awaitingOutcome = false
        tabletWindowProperties.switchPresciptionEditor(false, false, "")
    }

    function discardAndClose() {
        tabletAdapter.discardCurrectPrescriptionOrder()
        closeEditor()
    }

    // Runs action at once without unsent writing; otherwise renders the ink, then asks first.
    function askBeforeLeaving(question, action) {
        if (!tabletAdapter.writingStarted) {
            action()
            return
        }
        keepInkDataSilently()
        tabletWindowProperties.showMessage(false, question, false, true)
        tabletWindowProperties.button1Text = "Ok"
        tabletWindowProperties.button2Text = "Cancel"
        tabletWindowProperties.centerMiddle = true
        tabletWindowProperties.acceptCallback = action
    }

    function exitEditor() {
        tabletAdapter.interruptIdle()
        askBeforeLeaving(unsentLeaveText, discardAndClose)
    }

    function navigate(step) {
        askBeforeLeaving(unsentNavigateText, function() {
            tabletAdapter.interruptIdle()
            tabletAdapter.discardCurrectPrescriptionOrder()
            var current = tabletWindowProperties.selectedPrescriptionIndex
            var index = step < 0 ? Math.max(0, current - 1) : Math.min(totalPrescriptions - 1, current + 1)
            index = Math.max(0, index)
            if (modelTypeBinder)
                tabletWindowProperties.navigateBinderGridToIndex(index)
            else
                tabletWindowProperties.navigateResidentDetailsGridToIndex(index)
        })
    }

    function writeNewPrescription() {
        tabletAdapter.interruptIdle()
        var p = tabletWindowProperties
        p.prescriptionOpenFromResident = true
        p.enablePrescriptionEdit = tabletAdapter.accessRoles["PRESCRIPWRITE"] === "X"
        p.selectedPageLastUpdate = "N/A"
        p.prescriptionInSync = false
        var crcl = tabletAdapter.patientInfoObj["patientCrclData"]
        p.selectedPageCrclData = crcl === undefined ? "N/A" : String(crcl)
        p.selectedPageInfoCode = ""
        p.selectedPageAddress = ""
        p.selectedPaperTypeVersionCode = ""
        var blank = "file:///" + applicationDirPath + tabletAdapter.getBlankPaperPath()
        p.selectedPaperBackgroundSource = blank
        p.selectedPrescriptionIndex = -1
        // A refusal arrives during the call; the facade has then closed the page open before.
        openingBlankPage = true
        refusal = null
        tabletAdapter.onBlankPrescriptionViewed()
        openingBlankPage = false
        if (refusal !== null) {
            if (visible)
                closeEditor()
            tabletWindowProperties.showMessage(true, refusal, false, true)
            tabletWindowProperties.centerMiddle = true
            refusal = null
            return
        }
        p.switchPresciptionEditor(true, true, blank, false, tabletAdapter.patientOrders.length - 1)
    }

    // The facade refused an open: the page it names never opened, and the page that was open is
    // closed, so the editor takes no ink for either. An open of another view shows its own message.
    function takeRefusal(message) {
        if (openingBlankPage) {
            refusal = String(message)
            return
        }
        if (visible)
            closeEditor()
    }

    function saveAndSend() {
        if (tabletAdapter.printerEnabled && !tabletAdapter.showPrintOrderDialog && tabletAdapter.writingStarted
                && printAllowed) {
            askToPrint()
            return
        }
        send(tabletAdapter.printerEnabled && tabletAdapter.printPrescription && tabletAdapter.writingStarted
             && printAllowed)
    }

    function send(print) {
        tabletAdapter.interruptIdle()
        hidePrintQuestion()
        if (!tabletAdapter.writingStarted) {
            tabletWindowProperties.showMessage(true, "Nothing to save & send", false, true)
            tabletWindowProperties.centerMiddle = true
            return
        }
        tabletWindow.loadingIndicatorVisible = true
        awaitingOutcome = true
        tabletWindow.blockingAreaEnabled = true
        tabletAdapter.toSendPrescriptionOrder(!!(print && printAllowed),
                                              tabletWindowProperties.selectedPaperTypeVersionCode,
                                              tabletWindowProperties.selectedPageAddress,
                                              tabletWindowProperties.selectedPageInfoCode,
                                              background.source.toString())
    }

    // The answer to this editor's send; closes says whether acknowledging it closes the editor.
    function takeOutcome(text, closes) {
        if (!visible) {
            console.log("prescription editor detected not visible, cannot show alert")
            return
        }
        if (!awaitingOutcome)
            return
        awaitingOutcome = false
        tabletWindow.loadingIndicatorVisible = false
        tabletWindowProperties.showMessage(true, text, false, true)
        tabletWindowProperties.centerMiddle = true
        if (closes)
            tabletWindowProperties.acceptCallback = closeEditor
    }

    onVisibleChanged: {
        tabletWindow.openedPrescriptionOrAdmission = visible
        if (!visible) {
            hideDialogs()
            return
        }
        resolveTimeStampFormat()
        tabletAdapter.switchActivityCheckInterval(true, 0)
        if (tabletAdapter.userIsDoctor) {
            residentInfo.isFirstTime = true
            residentInfo.visible = true
        }
    }

    Connections {
        target: tabletAdapter
        onShowNoInternetNotification: root.takeOutcome(showNoInternetMsg ? root.offlineText : root.successText, true)
        onPrescriptionOrderNotSaved: root.takeOutcome(nothingToSend ? "Nothing to save & send" : root.notSavedText, false)
        onPrescriptionOpenRefused: root.takeRefusal(message)
        onShowWritingUtilButtons: {
            if (root.visible)
                root.showUtils = ShowUtil
        }
    }

    Connections {
        target: tabletWindow
        // Only the wait for this editor's own send ends with the editor; any other release
        // (a question left open) only takes the message away, the page stays with its ink.
        onReleaseBlockArea: {
            if (!root.visible || !root.awaitingOutcome)
                return
            tabletWindow.loadingIndicatorVisible = false
            background.source = ""
            root.closeEditor()
        }
        // The battery is critical: a page the user could write on is sent as it is; any other
        // page is closed without sending.
        onForceCloseOpenedPrescriptionOrAdmission: {
            if (!root.visible)
                return
            if (root.writingEnabled && !root.pageLocked)
                tabletAdapter.sendPrescriptionOrder()
            else
                root.discardAndClose()
        }
    }

    onKeepInkRequested: keepInkDataSilently()
    onUserActed: tabletAdapter.interruptIdle()
    onPreviousClicked: navigate(-1)
    onNextClicked: navigate(1)
    onPrintAnswered: send(tabletAdapter.printPrescription)
    onPrintAccepted: tabletAdapter.prepareCurrentPrescriptionPageForPrint(tabletWindowProperties.selectedPaperTypeVersionCode,
                                                                          tabletWindowProperties.selectedPageAddress,
                                                                          tabletWindowProperties.selectedPageInfoCode,
                                                                          background.source.toString())
    onDialogsDismissed: hideDialogs()

    buttonsAbovePrint: RMIconButton {
        objectName: "instructionButton"
        source: "qrc:/Resources/icons/metainfo.png"
        onClicked: {
            tabletAdapter.interruptIdle()
            instructions.visible = true
        }
    }

    buttonsBelowPrint: RMIconButton {
        objectName: "luCodeButton"
        source: "qrc:/Resources/icons/lucode.svg"
        onClicked: {
            tabletAdapter.interruptIdle()
            luDialog.visible = true
        }
    }

    Image {
        id: background
        objectName: "_prescriptionBackground"
        anchors.fill: parent
        z: 1
        fillMode: Image.Stretch
        cache: false

        Text {
            objectName: "pageAddress"
            visible: !root.isNewPrescription
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.04
            text: tabletWindowProperties.selectedPageAddress
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 20
        }

        Text {
            objectName: "timeStamp"
            x: parent.width - width / 2 - height / 2 - 10
            y: parent.height * 0.875 - height / 2
            rotation: 90
            text: root.timeStampText
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 20
        }

        Repeater {
            objectName: "paperFields"
            model: root.localRender || root.isNewPrescription ? root.fieldList : []

            Text {
                objectName: "paperField"
                x: background.width * Number(modelData["paper_field_left"] || 0) / 720
                y: background.height * Number(modelData["paper_field_top"] || 0) / 932
                text: {
                    var value = tabletAdapter.patientMetaData[modelData["paper_field_name"]]
                    return value === undefined || value === null ? "" : String(value)
                }
                textFormat: Text.PlainText
                color: modelData["font_color"] || "black"
                font.pixelSize: Math.max(1, Number(modelData["font_size"] || 0) * root.prescriptionImgFieldsFontSizeController)
            }
        }

        Image {
            objectName: "padlock"
            visible: root.pageLocked
            x: 10
            y: 90
            width: 70
            height: 70
            source: "qrc:/Resources/icons/padlock.png"
            sourceSize.width: width
            sourceSize.height: height
        }

        RMIconButton {
            id: exitButton
            objectName: "exitButton"
            visible: root.showUtils
            anchors.right: parent.right
            anchors.top: parent.top
            source: "qrc:/Resources/icons/close_blackldpi.png"
            onClicked: root.exitEditor()
        }

        RMIconButton {
            objectName: "historyButton"
            visible: root.showUtils
            anchors.right: exitButton.left
            anchors.top: parent.top
            source: "qrc:/Resources/icons/historyldpi.png"
            onClicked: {
                tabletAdapter.interruptIdle()
                historyBubble.visible = true
            }
        }
    }

    Image {
        id: overlay
        objectName: "_prescriptionOldInk"
        anchors.fill: parent
        z: 2
        visible: background.visible
        fillMode: Image.Stretch
        cache: false
    }

    // Stands in for the pen on a desktop: only where the pen could write.
    MouseArea {
        anchors.fill: parent
        z: 2
        enabled: EPD_DEVELOPER_MODE && root.writingEnabled && !root.pageLocked
        visible: enabled
        onPressed: tabletAdapter.epaper_tablet_event(Qt.point(mouse.x, mouse.y), 92)
        onPositionChanged: tabletAdapter.imageAreaClicked(Qt.point(mouse.x, mouse.y), 87)
        onReleased: tabletAdapter.epaper_tablet_event(Qt.point(mouse.x, mouse.y), 93)
    }

    Item {
        objectName: "bottomBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 80
        z: 3
        visible: root.showUtils

        Row {
            anchors.centerIn: parent
            spacing: (root.width - 750) / 4

            EditorButton {
                objectName: "newPageButton"
                visible: tabletWindowProperties.prescriptionOpenFromResident
                enabled: root.writingEnabled
                text: "New page"
                onClicked: root.askBeforeLeaving(root.unsentNavigateText, root.writeNewPrescription)
            }

            EditorButton {
                objectName: "saveSendButton"
                enabled: root.writingEnabled && !root.pageLocked
                text: "Save & Send"
                onClicked: root.saveAndSend()
            }
        }
    }

    RMHistoryBubble {
        id: historyBubble
        objectName: "historyBubble"
        z: 10
        visible: false
        onVisibleChanged: {
            if (visible)
                root.keepInkDataSilently()
        }
    }

    RMResidentInfoBubble {
        id: residentInfo
        objectName: "residentInfoBubble"
        z: 10
        visible: false
        ageTarget: root
        onVisibleChanged: {
            if (visible && !isFirstTime)
                root.keepInkDataSilently()
            if (!visible)
                isFirstTime = false
        }
    }

    InstructionDialog {
        id: instructions
        objectName: "instructionDialog"
        z: 10
        visible: false
        onVisibleChanged: {
            if (visible)
                root.keepInkDataSilently()
        }
    }

    LUDialog {
        id: luDialog
        objectName: "luDialog"
        z: 10
        visible: false
        onVisibleChanged: {
            if (visible)
                root.keepInkDataSilently()
        }
    }
}
