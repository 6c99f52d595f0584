import QtQuick 2.11
import QtQuick.Window 2.11
import EPaper 1.0
import "Resources"
import "pages"
import "."

// Root of the user interface. It chooses the page (configuration, login, loading, the main
// window, the restarting page), stacks the global layers over it (editors, loading indicator,
// blocking area, message bubble, battery warning, lock layer, keyboard) and offers the pages
// the shared state object tabletWindowProperties.
Item {
    id: tabletWindow

    readonly property string configPageUrl: "qrc:/pages/configPage.qml"
    readonly property string loginPageUrl: "qrc:/pages/LoginPage.qml"
    readonly property string loadingPageUrl: "qrc:/pages/LoadingPage.qml"
    readonly property string appWindowUrl: "qrc:/pages/AppWindow.qml"
    readonly property string restartingPageUrl: "qrc:/pages/RestartingPage.qml"

    property double blockInterval: 0
    property bool blockingAreaEnabled: false
    property int leftPanelWidth: 150
    property bool openedPrescriptionOrAdmission: false
    property alias loadingIndicatorVisible: loadingIndicator.visible
    // The battery brought up the "is sleeping..." page; it is left again by a restart.
    property bool sleepingForBattery: false
    // The two order editors (objectNames "prescriptionEditor" and "admissionEditor"), null until
    // buildDeferredParts() has built them.
    readonly property Item prescriptionEditor: prescriptionEditorLoader.item
    readonly property Item admissionEditor: admissionEditorLoader.item

    signal navigateToPage(int index)
    signal showFirstResident()
    signal releaseBlockArea()
    signal forceCloseOpenedPrescriptionOrAdmission()

    width: 1404
    height: 1872
    visible: true

    function getPixSize(pix) {
        return pix
    }

    function part(parts, index) {
        return parts[index] !== undefined ? parts[index] : ""
    }

    function convertDMY2MDY(text, oldSplitter, newSplitter, dd, mm, yy) {
        var parts = (text === undefined || text === null ? "" : String(text)).split(oldSplitter)
        return [part(parts, mm), part(parts, dd), part(parts, yy)].join(newSplitter)
    }

    function convertDMYTime2MDYTime(text, splitter, dd, mm, yy) {
        if (!text)
            return "DD/MM/YYYY HH:MM:SS"
        var dateAndTime = String(text).split(" ")
        var parts = dateAndTime[0].split("-")
        return [part(parts, mm), part(parts, dd), part(parts, yy)].join(splitter) + " " + part(dateAndTime, 1)
    }

    function resetBlockInterval() {
        blockInterval = Date.now() / 1000
    }

    function loadPage(url) {
        rootPageLoader.source = url
    }

    function isPageLoaded(url) {
        return rootPageLoader.source.toString() === url
    }

    function loadLockPage(url, message) {
        rootPageLoader.source = ""
        lockLoader.source = url
        lockLoader.forced = true
        if (lockLoader.item)
            lockLoader.item.message = message
    }

    // A late user list must not throw a user out of the main window: the login page is only
    // chosen while no page, the configuration page or the login page is shown.
    function showLoginPage() {
        if (!(isPageLoaded("") || isPageLoaded(configPageUrl) || isPageLoaded(loginPageUrl)))
            return
        tabletAdapter.configScreensVisible = true
        loadPage(loginPageUrl)
        blockingAreaEnabled = false
    }

    // Builds the editors, the lock page and the keyboard's keys once. A start that shows a page at
    // once (a new device's configuration page) builds them, types and all, right after that page;
    // any other start builds them with the window. Each is also built at its first use.
    function buildDeferredParts() {
        lockLoader.wanted = true
        keyboard.buildKeys()
        if (prescriptionEditor === null)
            prescriptionEditorLoader.setSource("qrc:/Resources/PrescriptionEditor.qml",
                                               { objectName: "prescriptionEditor", visible: false })
        if (admissionEditor === null)
            admissionEditorLoader.setSource("qrc:/Resources/NewAdmissionNavigator.qml",
                                            { objectName: "admissionEditor", visible: false })
    }

    function editorShown(editor) {
        return editor !== null && editor.visible
    }

    function applyBatteryRule() {
        var p = tabletAdapter.batteryPercentage
        var charging = tabletAdapter.batteryCharging
        if (p <= CRITICAL_BATTERY_LEVEL) {
            // The open editor sends its page first; the device is asked to sleep in any case.
            if (openedPrescriptionOrAdmission && tabletAdapter.writingStarted)
                forceCloseOpenedPrescriptionOrAdmission()
            tabletAdapter.criticalBatteryReached()
            batteryWarning.userCanClose = false
            sleepingForBattery = true
            loadLockPage(restartingPageUrl, "is sleeping...")
            return
        }
        if (sleepingForBattery) {
            sleepingForBattery = false
            tabletAdapter.restart()
        }
        if (p <= LOW_BATTERY_LEVEL) {
            batteryWarning.warningMessage = charging ? "Please wait until battery go above 15% to continue using."
                                                     : "Please plug-in the device to charger to continue using."
            batteryWarning.userCanClose = false
            batteryWarning.visible = true
        } else if (p <= WARN_BATTERY_LEVEL) {
            batteryWarning.warningMessage = charging ? "Please wait until battery go above 20% to avoid data loss."
                                                     : "Please plug-in the device to charger soon to avoid data loss."
            batteryWarning.userCanClose = true
            batteryWarning.visible = true
        } else {
            batteryWarning.userCanClose = true
            batteryWarning.visible = false
        }
    }

    Component.onCompleted: {
        if (!tabletAdapter.validateMobileUrl()) {
            tabletAdapter.configScreensVisible = true
            loadPage(configPageUrl)
        }
        blockingAreaEnabled = false
        if (rootPageLoader.status === Loader.Ready)
            Qt.callLater(buildDeferredParts)
        else
            buildDeferredParts()
    }

    onReleaseBlockArea: tabletWindowProperties.resetBubble()

    QtObject {
        id: tabletWindowProperties
        objectName: "tabletWindowProperties"

        property string text: ""
        property string singleButtonText: "Close"
        property string button1Text: "Yes"
        property string button2Text: "No"
        property var acceptCallback: null
        property var rejectCallback: null
        property bool singleButton: false
        property bool centerMiddle: false
        property bool hasEraseButton: false
        property bool textCentered: true
        property bool isCoaching: false
        property int coachMarkIndex: 0
        property int coachPagesCount: 0
        property int navigatorIndex: 0
        property alias keyboardVisible: keyboard.visible
        readonly property bool masterPopupVisible: bubble.visible || lockLoader.visible || batteryWarning.visible
                                                   || keyboard.visible

        property bool admissionInSync: true
        property string selectedPageLastUpdate: "N/A"
        property var bookPagesData: []
        property bool orderWasDraft: false
        property bool admissionFromBinder: false
        property bool enableNewAdmissionEdit: false

        property bool enablePrescriptionEdit: false
        property string selectedPageInfoCode: ""
        property string selectedPaperBackgroundSource: ""
        property string selectedPageAddress: "N/A"
        property string selectedPageCrclData: "N/A"
        property string selectedPaperTypeVersionCode: ""
        property bool prescriptionInSync: true
        property int selectedPrescriptionIndex: 0
        property bool prescriptionOpenFromResident: true

        signal navigateBinderGridToIndex(int newIndex)
        signal navigateResidentDetailsGridToIndex(int newIndex)

        // Callers set acceptCallback and rejectCallback after this call: a message never runs
        // the callbacks of the one it replaces.
        function showMessage(singleButton, msg, hasEraseButton, textMsgHorizontality) {
            acceptCallback = null
            rejectCallback = null
            singleButtonText = "Close"
            button1Text = "Yes"
            button2Text = "No"
            tabletWindowProperties.singleButton = singleButton ? true : false
            tabletWindowProperties.hasEraseButton = hasEraseButton ? true : false
            textCentered = textMsgHorizontality === undefined ? true : (textMsgHorizontality ? true : false)
            text = msg
            bubble.visible = true
        }

        function resetBubble() {
            bubble.visible = false
            acceptCallback = null
            rejectCallback = null
            singleButton = false
            hasEraseButton = false
            centerMiddle = false
            singleButtonText = "Close"
            button1Text = "Yes"
            button2Text = "No"
        }

        // A bubble button takes its callback, resets the bubble, then runs the callback, which
        // may show the next message.
        function answerBubble(accepted) {
            var callback = accepted ? acceptCallback : rejectCallback
            resetBubble()
            if (typeof callback === "function")
                callback()
        }

        function switchPresciptionEditor(isNewPrescription, showPrescriptionEditor, source, isBinder, totalPrescriptions) {
            if (selectedPaperTypeVersionCode === "")
                selectedPaperTypeVersionCode = tabletAdapter.facilityBlankPaperVersionCode
            var locked = selectedPaperTypeVersionCode !== tabletAdapter.facilityBlankPaperVersionCode
            tabletWindow.buildDeferredParts()
            prescriptionEditor.pageLocked = locked
            enableInk(showPrescriptionEditor && enablePrescriptionEdit && !locked)
            prescriptionEditor.writingEnabled = showPrescriptionEditor && enablePrescriptionEdit
            if (showPrescriptionEditor) {
                prescriptionEditor.isNewPrescription = isNewPrescription
                if (isBinder !== undefined)
                    prescriptionEditor.modelTypeBinder = isBinder
                if (totalPrescriptions !== undefined)
                    prescriptionEditor.totalPrescriptions = totalPrescriptions
                if (isNewPrescription) {
                    selectedPageLastUpdate = tabletAdapter.getCurrentTimeStamp()
                    prescriptionEditor.clearOverlayInk()
                } else if (tabletAdapter.getLocalRender()) {
                    prescriptionEditor.localRender = true
                    prescriptionEditor.reloadOverlay()
                }
                if (isNewPrescription || selectedPaperBackgroundSource === "")
                    prescriptionEditor.setImageSource("file:///" + applicationDirPath + tabletAdapter.getBlankPaperPath())
                else
                    prescriptionEditor.setImageSource(selectedPaperBackgroundSource)
            } else {
                prescriptionEditor.setImageSource(source)
                prescriptionEditor.localRender = false
                prescriptionEditor.clearOverlayInk()
            }
            prescriptionEditor.visible = showPrescriptionEditor
            blockingAreaEnabled = false
            loadingIndicator.visible = false
        }

        function writeNewPrescription() {
            tabletWindow.buildDeferredParts()
            prescriptionEditor.writeNewPrescription()
        }

        function switchNewAdmission(admissionEditorEnabled) {
            if (!admissionEditorEnabled)
                admissionFromBinder = false
            var writing = admissionEditorEnabled && enableNewAdmissionEdit
            tabletWindow.buildDeferredParts()
            enableInk(writing)
            admissionEditor.writingEnabled = writing
            admissionEditor.reloadNewInkOverlay()
            admissionEditor.visible = admissionEditorEnabled
            admissionEditor.admissionFromBinder = admissionFromBinder
            blockingAreaEnabled = false
            loadingIndicator.visible = false
        }

        function createNewAdmission() {
            tabletAdapter.interruptIdle()
            enableNewAdmissionEdit = tabletAdapter.accessRoles["NEWADMISSION"] === "X"
            loadingIndicator.visible = true
            orderWasDraft = false
            selectedPageInfoCode = ""
            bookPagesData = []
            admissionFromBinder = false
            tabletAdapter.addNewAdmissionPage(1)
            tabletAdapter.admissionBookNavigate(0, 0, true)
        }

        function navigateToPage(index) {
            tabletWindow.navigateToPage(index)
        }

        function enableInk(enabled) {
            tabletView.inkEnabled = enabled
        }

        function setInkArea(item) {
            var corner = item.mapToGlobal(0, 0)
            tabletView.minPoint = Qt.point(corner.x, corner.y)
            tabletView.maxPoint = Qt.point(corner.x + item.width, corner.y + item.height)
        }

        function setYomoKeyboardVisible(visible) {
            if (visible)
                keyboard.show()
            else
                keyboard.hide()
        }

        function startCoachMark() {
            coachPagesCount = 9
            coachMarkIndex = 0
            isCoaching = true
            showMessage(false, "", false, true)
        }

        function terminateCoaching() {
            isCoaching = false
            coachMarkIndex = 0
            resetBubble()
        }
    }

    Connections {
        target: tabletAdapter
        onUsersDataReady: tabletWindow.showLoginPage()
        onTabletUserChanged: tabletWindow.showLoginPage()
        onStoresChanged: {
            if (tabletWindow.isPageLoaded(tabletWindow.configPageUrl))
                return
            tabletAdapter.configScreensVisible = true
            tabletWindow.loadPage(tabletWindow.configPageUrl)
            tabletWindow.blockingAreaEnabled = false
        }
        onLoadingResidentsData: tabletWindow.loadPage(tabletWindow.loadingPageUrl)
        onResidentlistReady: {
            tabletAdapter.configScreensVisible = false
            // Each user gets a main window of their own: no section state (such as the open
            // resident) of the previous user survives.
            if (tabletWindow.isPageLoaded(tabletWindow.appWindowUrl))
                tabletWindow.loadPage("")
            tabletWindow.loadPage(tabletWindow.appWindowUrl)
            tabletAdapter.allowScreenLock()
            tabletAdapter.lockScreen()
            tabletAdapter.ensureDiskAvailable()
            tabletWindow.blockingAreaEnabled = false
        }
        onTimeout: {
            loadingIndicator.visible = false
            tabletWindow.blockingAreaEnabled = false
        }
        onStopLoadingIndicator: loadingIndicator.visible = false
        onDeviceRestarting: tabletWindow.loadLockPage(tabletWindow.restartingPageUrl, message)
        onBatteryPercentageChanged: tabletWindow.applyBatteryRule()
        onBatteryChargingChanged: tabletWindow.applyBatteryRule()
        onAdmissionBookRendered: tabletWindowProperties.switchNewAdmission(true)
        onPrescriptionRendered: {
            if (isRefresh && tabletWindow.editorShown(prescriptionEditor))
                prescriptionEditor.reloadOverlay()
        }
        onAdmissionBookRefreshed: {
            if (tabletWindow.editorShown(admissionEditor))
                admissionEditor.reloadNewInkOverlay()
        }
    }

    Loader {
        id: prescriptionEditorLoader
        anchors.fill: parent
        z: 0
    }

    Loader {
        id: admissionEditorLoader
        anchors.fill: parent
        z: 0
        onLoaded: item.exit.connect(function() { tabletWindowProperties.switchNewAdmission(false) })
    }

    Loader {
        id: rootPageLoader
        objectName: "rootPageLoader"
        anchors.fill: parent
        z: 0
        visible: !editorShown(prescriptionEditor) && !editorShown(admissionEditor)
        onLoaded: console.info("Page loaded:", source)
    }

    // While the keyboard is up, a tap anywhere above it only hides it.
    RMMouseArea {
        objectName: "keyboardDismissArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: keyboard.top
        z: 0
        visible: keyboard.visible
        onClicked: keyboard.hide()
    }

    YomoKeyboard {
        id: keyboard
        objectName: "yomokeyboard"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 0
    }

    LoadingIndicator {
        id: loadingIndicator
        objectName: "loadingIndicator"
        width: 200
        height: 100
        anchors.centerIn: parent
        z: 2
        visible: false
    }

    // Covers the page while it waits for a result. A tap after more than 60 seconds releases it.
    RMMouseArea {
        id: blockingArea
        objectName: "blockingArea"
        anchors.fill: rootPageLoader
        z: 21
        visible: tabletWindow.blockingAreaEnabled
        onVisibleChanged: {
            if (visible)
                tabletWindow.resetBlockInterval()
        }
        onClicked: {
            tabletAdapter.interruptIdle()
            var elapsed = Date.now() / 1000 - tabletWindow.blockInterval
            if (elapsed > 60) {
                tabletWindow.resetBlockInterval()
                if (!tabletWindowProperties.isCoaching) {
                    tabletWindow.releaseBlockArea()
                    tabletWindow.blockingAreaEnabled = false
                }
            } else {
                console.log("Blocking area released in", Math.ceil(60 - elapsed), "seconds")
            }
        }
    }

    RMNotificationBubble {
        id: bubble
        objectName: "notificationBubble"
        z: 22
        visible: false
        notificationBody: tabletWindowProperties.text
        singleButtonText: tabletWindowProperties.singleButtonText
        button1Text: tabletWindowProperties.button1Text
        button2Text: tabletWindowProperties.button2Text
        singleButton: tabletWindowProperties.singleButton
        centerMiddle: tabletWindowProperties.centerMiddle
        hasEraseButton: tabletWindowProperties.hasEraseButton
        textHorizontalCentering: tabletWindowProperties.textCentered
        isCoaching: tabletWindowProperties.isCoaching
        coachMarkIndex: tabletWindowProperties.coachMarkIndex
        coachPagesCount: tabletWindowProperties.coachPagesCount
        leftPanelWidth: tabletWindow.leftPanelWidth
        onVisibleChanged: tabletWindow.blockingAreaEnabled = visible
        onAccepted: tabletWindowProperties.answerBubble(true)
        onRejected: tabletWindowProperties.answerBubble(false)
        onCoachingCancelled: tabletWindowProperties.terminateCoaching()
    }

    // Nothing behind the battery warning takes a tap while it is shown.
    RMMouseArea {
        objectName: "batteryWarningCatcher"
        anchors.fill: parent
        z: 23
        visible: batteryWarning.visible
    }

    RMBatteryWarning {
        id: batteryWarning
        objectName: "batteryWarning"
        z: 24
        visible: false
    }

    Loader {
        id: lockLoader
        objectName: "lockLoader"
        // Set by loadLockPage: the layer stays up whatever the lock state.
        property bool forced: false
        // The page is built once wanted or shown, whichever comes first.
        property bool wanted: false
        anchors.fill: parent
        z: 25
        active: wanted || visible
        source: "qrc:/pages/LockPage.qml"
        visible: forced || tabletAdapter.screenLocked
    }
}
