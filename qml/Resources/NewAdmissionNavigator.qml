import QtQuick 2.11

// The admission editor: the pages of one admission book, each a form image with its rendered
// ink, written on with the pen. It navigates between the pages, adds pages, saves the book as a
// draft or sends it, prints it and discards it through the facade. It extends the order editors'
// frame with the form and its ink, the close button, the page numbers and the bottom bar.
//
// Like the prescription editor it reacts only to the outcome of its own save: awaitingOutcome
// is set by Save draft and Save & Send, and only the first outcome while it is set is shown.
OrderEditorFrame {
    id: root

    property int pageIndex: 0
    property int buttonWidth: 250
    property int buttonHeight: 75
    property var model: tabletAdapter.admissionBook
    property bool orderIsDraft: false
    property bool writingEnabled: false
    property bool admissionFromBinder: false

    property bool awaitingOutcome: false
    readonly property string notSavedText: "The admission could not be saved on the device. Your writing is still on the pages, please try again."

    printAllowed: tabletAdapter.accessRoles["PRESCRIPLOCALPRINT"] === "X"
    printerEnabled: tabletAdapter.printerEnabled
    screenLocked: tabletAdapter.screenLocked
    cloudIcon: tabletAdapter.cloudIcon
    // The side buttons lie over the ink; the right column starts under the close button.
    sideButtonsZ: 5
    sideColumnY: 90
    navigationShown: !admissionFromBinder
    canGoBack: pageIndex > 0
    canGoForward: model && pageIndex < model.length - 1
    readonly property var pageRecord: {
        var pages = tabletWindowProperties.bookPagesData
        return pages && pageIndex < pages.length ? pages[pageIndex] : null
    }
    readonly property int visibleButtons: admissionFromBinder ? 2 : 3

    signal exit()

    function formImageSource() {
        var folder = "file:///" + applicationDirPath + "forms/Prescription/"
        if (pageRecord)
            return folder + pageRecord["paper_type_version_code"] + ".png"
        return folder + (pageIndex === 0 ? tabletAdapter.admissionPaper1 : tabletAdapter.admissionPaper2)
    }

    function reloadNewInkOverlay() {
        backGround.source = formImageSource()
        newInkOverlay.visible = false
        newInkOverlay.source = ""
        var entry = model && pageIndex < model.length ? model[pageIndex] : ""
        if (entry) {
            newInkOverlay.source = "file:///" + applicationDirPath + entry
            newInkOverlay.visible = true
        }
    }

    function keepInkDataSilently() {
        tabletAdapter.keepCurrentInkPage(pageIndex)
    }

    function goToPage(index) {
        if (index === pageIndex || index < 0 || index > model.length - 1)
            return
        tabletWindow.loadingIndicatorVisible = true
        var from = pageIndex
        pageIndex = index
        tabletAdapter.admissionBookNavigate(from, pageIndex, false)
        reloadNewInkOverlay()
    }

    function addPage() {
        tabletAdapter.addNewAdmissionPage(1)
        tabletWindow.loadingIndicatorVisible = true
        tabletAdapter.admissionBookNavigate(pageIndex, model.length - 1, false)
        pageIndex = model.length - 1
        reloadNewInkOverlay()
    }

    function clearOverlay() {
        newInkOverlay.visible = false
        newInkOverlay.source = ""
    }

    function closeAfterSend() {
        awaitingOutcome = false
        pageIndex = 0
        clearOverlay()
        tabletAdapter.resetAdmissionBook()
        exit()
    }

    function discardAndClose() {
        pageIndex = 0
        clearOverlay()
        tabletAdapter.discardAdmissionOrder(tabletWindowProperties.admissionInSync)
        exit()
    }

    function closeEditor() {
        tabletAdapter.interruptIdle()
        if (!tabletAdapter.writingStarted) {
            discardAndClose()
            return
        }
        keepInkDataSilently()
        tabletWindowProperties.showMessage(false, "Some data written on this page is not yet sent.\nAre you sure you want to leave without sending?", false, true)
        tabletWindowProperties.button1Text = "Ok"
        tabletWindowProperties.button2Text = "Cancel"
        tabletWindowProperties.centerMiddle = true
        tabletWindowProperties.acceptCallback = discardAndClose
    }

    function showSingle(text) {
        tabletWindowProperties.showMessage(true, text, false, true)
        tabletWindowProperties.centerMiddle = true
    }

    function startWaiting() {
        tabletWindow.loadingIndicatorVisible = true
        awaitingOutcome = true
        tabletWindow.blockingAreaEnabled = true
    }

    function saveDraft() {
        if (!tabletAdapter.writingStarted) {
            showSingle("Nothing to save as draft")
            return
        }
        hidePrintQuestion()
        orderIsDraft = true
        startWaiting()
        tabletAdapter.sendAdmissionBook("1", false, false)
    }

    function saveAndSend() {
        var written = tabletAdapter.writingStarted || tabletWindowProperties.orderWasDraft
        if (!written) {
            showSingle("Nothing to save & send")
            return
        }
        if (tabletAdapter.printerEnabled && !tabletAdapter.showPrintOrderDialog && printAllowed) {
            askToPrint()
            return
        }
        send(tabletAdapter.printerEnabled && tabletAdapter.printPrescription && tabletAdapter.writingStarted
             && printAllowed)
    }

    function send(print) {
        hidePrintQuestion()
        orderIsDraft = false
        startWaiting()
        tabletAdapter.sendAdmissionBook("0", tabletWindowProperties.orderWasDraft, !!(print && printAllowed))
    }

    // The book could not be stored: it stays open with everything written on it.
    function takeFailure(text) {
        if (!visible || !awaitingOutcome)
            return
        awaitingOutcome = false
        tabletWindow.loadingIndicatorVisible = false
        showSingle(text)
    }

    function takeOutcome(text) {
        if (!visible || !awaitingOutcome)
            return
        awaitingOutcome = false
        tabletWindow.loadingIndicatorVisible = false
        showSingle(text)
        orderIsDraft = false
        // The book is closed by the save: acknowledging the message closes the editor.
        tabletWindowProperties.acceptCallback = closeAfterSend
    }

    onVisibleChanged: {
        tabletWindow.openedPrescriptionOrAdmission = visible
        if (!visible)
            return
        tabletAdapter.switchActivityCheckInterval(true, 0)
        tabletWindowProperties.selectedPageLastUpdate = tabletAdapter.getCurrentTimeStamp()
    }

    Connections {
        target: tabletAdapter
        onShowAdmissionNoInternetNotification: {
            if (showAdmissionNoInternetMsg)
                root.takeOutcome("Your Admission is saved in the device and will be synced once internet is connected.")
            else
                root.takeOutcome(root.orderIsDraft ? "Your order is sent successfully as draft"
                                                   : "Your order is sent successfully for approval")
        }
        onAdmissionOrderNotSaved: {
            if (nothingToSend)
                root.takeOutcome(root.orderIsDraft ? "Nothing to save as draft" : "Nothing to save & send")
            else
                root.takeFailure(root.notSavedText)
        }
        onShowWritingUtilButtons: {
            if (root.visible)
                root.showUtils = ShowUtil
        }
    }

    Connections {
        target: tabletWindow
        onReleaseBlockArea: {
            if (!root.visible || !root.awaitingOutcome)
                return
            tabletWindow.loadingIndicatorVisible = false
            root.closeAfterSend()
        }
        // The battery is critical: a book the user could write in is saved as a draft; a
        // read-only book is closed without saving.
        onForceCloseOpenedPrescriptionOrAdmission: {
            if (!root.visible)
                return
            if (root.writingEnabled) {
                root.orderIsDraft = true
                tabletAdapter.sendAdmissionBook("1", false, false)
            } else {
                root.discardAndClose()
            }
        }
    }

    onKeepInkRequested: keepInkDataSilently()
    onUserActed: tabletAdapter.interruptIdle()
    onPreviousClicked: goToPage(pageIndex - 1)
    onNextClicked: goToPage(pageIndex + 1)
    onPrintAnswered: send(tabletAdapter.printPrescription)
    onPrintAccepted: tabletAdapter.prepareCurrentAdmissionBookForPrint()

    clip: true

    Image {
        id: backGround
        objectName: "backGround"
        anchors.fill: parent
        z: 1
        fillMode: Image.Stretch
        cache: false
    }

    MouseArea {
        anchors.fill: parent
        z: 2
        enabled: EPD_DEVELOPER_MODE && root.writingEnabled
        visible: enabled
        onPressed: tabletAdapter.epaper_tablet_event(Qt.point(mouse.x, mouse.y), 92)
        onPositionChanged: tabletAdapter.imageAreaClicked(Qt.point(mouse.x, mouse.y), 87)
        onReleased: tabletAdapter.epaper_tablet_event(Qt.point(mouse.x, mouse.y), 93)
    }

    Image {
        id: newInkOverlay
        objectName: "newInkOverlay"
        anchors.fill: parent
        z: 3
        visible: false
        fillMode: Image.Stretch
        cache: false
    }

    Item {
        anchors.fill: parent
        z: 5

        Item {
            id: closeButton
            objectName: "closeButton"
            width: 90
            height: 90
            anchors.right: parent.right
            anchors.top: parent.top

            Image {
                anchors.centerIn: parent
                width: 50
                height: 50
                visible: root.showUtils
                source: "qrc:/Resources/icons/close_blackldpi.png"
                sourceSize.width: width
                sourceSize.height: height
            }

            RMMouseArea {
                anchors.fill: parent
                onClicked: root.closeEditor()
            }
        }

        Text {
            id: pageCount
            objectName: "pageCount"
            anchors.right: closeButton.left
            y: parent.height * 0.015
            text: root.model ? root.model.length : 0
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 23
        }

        Text {
            objectName: "pageNumber"
            visible: root.pageIndex > 0
            anchors.right: pageCount.left
            anchors.rightMargin: 60
            y: pageCount.y
            text: root.pageIndex + 1
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 23
        }

        Text {
            objectName: "pageAddress"
            x: parent.width - width / 2 - height / 2 - 10
            y: parent.height * 0.75 - height / 2
            rotation: 90
            text: root.pageRecord && root.pageRecord["page_address"] !== undefined ? String(root.pageRecord["page_address"]) : ""
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 20
        }

        Text {
            objectName: "timeStamp"
            x: parent.width - width / 2 - height / 2 - 10
            y: parent.height * 0.875 - height / 2
            rotation: 90
            text: convertDMYTime2MDYTime(root.pageRecord ? root.pageRecord["dt_last_used"]
                                                         : tabletWindowProperties.selectedPageLastUpdate, "/", 2, 1, 0)
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 20
        }

        Item {
            objectName: "bottomBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 80
            visible: root.showUtils

            Row {
                anchors.centerIn: parent
                spacing: (root.width - root.visibleButtons * root.buttonWidth) / (root.visibleButtons + 1)

                EditorButton {
                    objectName: "saveDraftButton"
                    width: root.buttonWidth
                    height: root.buttonHeight
                    enabled: root.writingEnabled
                    text: "Save draft"
                    onClicked: root.saveDraft()
                }

                EditorButton {
                    objectName: "saveSendButton"
                    width: root.buttonWidth
                    height: root.buttonHeight
                    enabled: root.writingEnabled
                    text: "Save & Send"
                    onClicked: root.saveAndSend()
                }

                EditorButton {
                    objectName: "newPageButton"
                    width: root.buttonWidth
                    height: root.buttonHeight
                    visible: !root.admissionFromBinder
                    enabled: root.writingEnabled
                    text: "New page"
                    onClicked: root.addPage()
                }
            }
        }
    }
}
