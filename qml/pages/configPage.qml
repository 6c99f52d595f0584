import QtQuick 2.11
import "../Resources"

// Binds the tablet to one store, facility and unit. Each list is filled by the facade once the
// list before it has a choice; "Finish" sends the device configuration, whose reply brings the
// users and with them the login page.
WelcomeWireFrame {
    id: page
    objectName: "configPage"

    readonly property string offlineText: "The Internet connection appears to be offline, please try again later."
    readonly property bool anyListOpen: storeList.popupVisible || facilityList.popupVisible || unitList.popupVisible
    // The store whose facilities, and the facility whose units, the facade was last asked for.
    // A list is offered only once the facade has answered for the current choice, so a facility
    // of another store can never be chosen while its own list is on the way.
    property string facilitiesAskedFor: ""
    property string unitsAskedFor: ""
    property bool facilitiesReady: false
    property bool unitsReady: false
    // "Finish" was pressed and the facade has not answered yet.
    property bool configuring: false

    anchors.fill: parent

    function online() {
        return tabletAdapter.lastInternetDown === "Internet is Connected"
    }

    function showMessage(text) {
        messagePopup.popupBody = text
        messagePopup.visible = true
    }

    // True when online; otherwise tells the user and fetches nothing.
    function connectionTest() {
        if (online())
            return true
        showMessage(offlineText)
        return false
    }

    function chosen(list) {
        return list.currentIndex >= 0 ? list.currentText : ""
    }

    // A list reacts each time it opens or closes. An empty list has nothing to offer: it is closed
    // again at once and only tested (and, for stores, fetched) on the tap that opened it; a list
    // with entries asks for the next list when it closes.
    function listToggled(list, opened, fetchWhenEmpty, fetchOnClose) {
        if (list.count === 0) {
            if (!opened)
                return
            // Closed once the opening has finished.
            Qt.callLater(list.popup.close)
            if (connectionTest() && fetchWhenEmpty)
                fetchWhenEmpty()
            return
        }
        if (!opened && fetchOnClose)
            fetchOnClose()
    }

    // A choice made in the open list is the user's; a list emptied by new data is not.
    function choiceChanged(list) {
        if (list.popupVisible)
            tabletAdapter.interruptIdle()
    }

    function askStores() {
        tabletAdapter.getStores_api()
    }

    function askFacilities() {
        facilitiesAskedFor = chosen(storeList)
        facilitiesReady = false
        tabletAdapter.getFacilities_api(storeList.currentText)
    }

    // The same facility asked again keeps its offered list and the unit chosen from it.
    function askUnits() {
        var facility = chosen(facilityList)
        if (facility !== unitsAskedFor) {
            unitsAskedFor = facility
            unitsReady = false
        }
        tabletAdapter.getunits_api(facilityList.currentText)
    }

    function finish() {
        if (storeList.currentIndex < 0 || facilityList.currentIndex < 0 || unitList.currentIndex < 0) {
            showMessage("Please select valid configuration")
            return
        }
        showMessage("Configuring device...")
        configuring = true
        tabletAdapter.configureDevice_api(storeList.currentText, facilityList.currentText, unitList.currentText)
    }

    Component.onCompleted: updateWireFrameInfo("")

    Connections {
        target: tabletAdapter
        onFacilitiesChanged: {
            if (page.facilitiesAskedFor !== "" && page.facilitiesAskedFor === page.chosen(storeList))
                page.facilitiesReady = true
        }
        onUnitsChanged: {
            if (page.unitsAskedFor !== "" && page.unitsAskedFor === page.chosen(facilityList))
                page.unitsReady = true
        }
        onApiResponseReceived: {
            // A unit list equal to the one before is announced by its answer alone.
            if (apiType === "UNITS") {
                if (apiSuccess && serverResponseSuccess && page.unitsAskedFor !== ""
                        && page.unitsAskedFor === page.chosen(facilityList))
                    page.unitsReady = true
                return
            }
            if (apiType !== "CONFIGURE_DEVICE" || !page.visible)
                return
            page.configuring = false
            tabletWindow.loadingIndicatorVisible = false
            if ((!apiSuccess || !serverResponseSuccess) && priority === 4)
                page.showMessage(message)
        }
        onTimeout: {
            if (!page.configuring)
                return
            page.configuring = false
            page.showMessage("Please select valid configuration")
        }
    }

    // Laid out in page coordinates, over the frame's bars.
    Item {
        id: body
        y: parent ? -parent.y : 0
        width: page.width
        height: page.height

        Text {
            objectName: "configTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.15 - height / 2
            text: "Vardeon"
            textFormat: Text.PlainText
            font.pixelSize: 70
            font.bold: true
        }

        CanvasComboBox {
            id: storeList
            objectName: "storeList"
            width: finishButton.width * 1.8
            height: 80
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.35 - height / 2
            model: tabletAdapter.stores
            displayText: currentIndex < 0 ? "Select Store" : currentText
            penClickEnabled: !facilityList.popupVisible && !unitList.popupVisible
            onPopupVisibleChanged: page.listToggled(storeList, popupVisible, page.askStores, page.askFacilities)
            // A new store (or none) makes the facility and unit choices meaningless.
            onCurrentIndexChanged: {
                page.choiceChanged(storeList)
                facilityList.currentIndex = -1
                unitList.currentIndex = -1
                page.facilitiesReady = false
                page.unitsReady = false
            }
        }

        Image {
            objectName: "storeRefreshIcon"
            anchors.left: storeList.right
            anchors.leftMargin: 30
            anchors.verticalCenter: storeList.verticalCenter
            width: 60
            height: 60
            source: "qrc:/Resources/icons/refresh.svg"
            sourceSize.width: width
            sourceSize.height: height

            RMMouseArea {
                anchors.fill: parent
                anchors.margins: -10
                enabled: !messagePopup.visible && !page.anyListOpen
                onClicked: {
                    tabletAdapter.interruptIdle()
                    if (page.connectionTest())
                        tabletAdapter.getStores_api()
                }
            }
        }

        CanvasComboBox {
            id: facilityList
            objectName: "facilityList"
            width: storeList.width
            height: 80
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.45 - height / 2
            model: page.facilitiesReady ? tabletAdapter.facilities : []
            displayText: currentIndex < 0 ? "Select Facility" : currentText
            penClickEnabled: !storeList.popupVisible && !unitList.popupVisible
            onPopupVisibleChanged: page.listToggled(facilityList, popupVisible, null, page.askUnits)
            onCurrentIndexChanged: {
                page.choiceChanged(facilityList)
                unitList.currentIndex = -1
                page.unitsReady = false
            }
        }

        CanvasComboBox {
            id: unitList
            objectName: "unitList"
            width: storeList.width
            height: 80
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.55 - height / 2
            model: page.unitsReady ? tabletAdapter.units : []
            displayText: currentIndex < 0 ? "Select Unit" : currentText
            penClickEnabled: !storeList.popupVisible && !facilityList.popupVisible
            onPopupVisibleChanged: page.listToggled(unitList, popupVisible, null, null)
            onCurrentIndexChanged: page.choiceChanged(unitList)
        }

        RMButtonNew {
            id: finishButton
            objectName: "finishButton"
            width: 300
            height: 80
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height - 400 - height
            text: "Finish"
            textColor: "white"
            buttonColor: "black"
            clickable: !messagePopup.visible && !page.anyListOpen
            onClicked: page.finish()
        }

        VersionLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.85 - logoHeight / 2
        }

        RMSingleButtonPopup {
            id: messagePopup
            objectName: "configMessagePopup"
            anchors.fill: parent
            visible: false
        }
    }
}
