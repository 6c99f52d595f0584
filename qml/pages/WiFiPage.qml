import QtQuick 2.11
import "../Resources"

// The Wi-Fi settings page, shown over its host (the settings page or the pre-login frame) while
// the host's supportPageLoaded is true: the Wi-Fi switch, the current link, the networks in
// reach with a refresh, and joining another network. Everything shown comes from the facade;
// the requests go to it as signals and the page waits for nothing: their outcome shows up as
// the new link state and list. Names and status texts from the radio are plain text.
Rectangle {
    id: page
    objectName: "WiFiPage"

    property int elements_spacing: 60
    property bool wifiOn: tabletAdapter.wifiEnabled
    property bool ssidConnectMode: false
    readonly property bool dialogOpen: connectDialog.visible || tabletWindowProperties.masterPopupVisible
    // The loading display ends after this long even when no list arrives (a scan that fails
    // publishes nothing).
    property int loadingTimeout: 20000

    anchors.fill: parent
    color: "white"

    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function showLoading() {
        loadingIndicator.visible = true
        loadingTimer.restart()
    }

    function hideLoading() {
        loadingTimer.stop()
        loadingIndicator.visible = false
    }

    // The back end refuses a second scan while one runs, so a refresh is always allowed.
    function refresh() {
        showLoading()
        tabletAdapter.interruptIdle()
        tabletAdapter.updateNetworkStatus()
    }

    function switchWifi(on) {
        wifiOn = on
        tabletAdapter.enableWifi(on)
        tabletAdapter.interruptIdle()
        if (wifiOn) {
            showLoading()
            tabletAdapter.updateNetworkStatus()
        } else {
            hideLoading()
        }
    }

    function openCurrentLink() {
        connectDialog.ssidSaved = true
        connectDialog.isOperatingWifiItem = true
        connectDialog.ssidText = textOf(tabletAdapter.operatingWiFi.ssid)
        connectDialog.popupAccepted = tabletAdapter.disconnectFromSSID
        ssidConnectMode = !ssidConnectMode
    }

    function openListedNetwork(entry) {
        connectDialog.isOperatingWifiItem = false
        connectDialog.ssidSaved = entry.saved === true
        connectDialog.ssidEncrypted = entry.encrypted === true
        connectDialog.ssidText = textOf(entry.SSID)
        connectDialog.set_ssid_default(entry.Default === true)
        connectDialog.popupAccepted = tabletAdapter.connectToSSID
        ssidConnectMode = !ssidConnectMode
    }

    function openOtherNetwork() {
        connectDialog.isOperatingWifiItem = false
        connectDialog.ssidSaved = false
        connectDialog.ssidText = ""
        connectDialog.popupAccepted = tabletAdapter.connectToSSID
        ssidConnectMode = !ssidConnectMode
    }

    Component.onCompleted: {
        showLoading()
        tabletAdapter.updateNetworkStatus()
    }

    Connections {
        target: tabletAdapter
        onAvailableSSIDsChanged: page.hideLoading()
    }

    Timer {
        id: loadingTimer
        interval: page.loadingTimeout
        onTriggered: loadingIndicator.visible = false
    }

    Item {
        id: header
        width: parent.width
        height: 70

        BackIcon {
            objectName: "wifiBackIcon"
            x: 25
            width: header.height
            height: header.height
            tapEnabled: !page.dialogOpen
            onClicked: supportPageLoaded = false
        }

        Text {
            anchors.centerIn: parent
            text: "Wi-Fi Settings"
            textFormat: Text.PlainText
            font.pixelSize: 40
        }

        Image {
            objectName: "wifiRefreshIcon"
            width: 60
            height: 60
            anchors.right: parent.right
            anchors.rightMargin: 25
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/Resources/icons/refresh.svg"
            sourceSize.width: width
            sourceSize.height: height
            RMMouseArea {
                anchors.fill: parent
                enabled: !page.dialogOpen
                onClicked: page.refresh()
            }
        }
    }

    Rectangle {
        id: separator
        y: header.height + 10
        width: parent.width
        height: 1
        color: "black"
    }

    Item {
        id: wifiRow
        y: separator.y + separator.height + page.elements_spacing
        width: parent.width
        height: 70

        Image {
            id: wifiIcon
            x: page.elements_spacing
            width: 50
            height: 50
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/Resources/icons/wifi_excellent.png"
            sourceSize.width: width
            sourceSize.height: height
        }

        Text {
            anchors.left: wifiIcon.right
            anchors.leftMargin: 30
            anchors.verticalCenter: parent.verticalCenter
            text: "Wi-Fi"
            textFormat: Text.PlainText
            font.pixelSize: 40
        }

        RMSwitch {
            objectName: "wifiSwitch"
            width: 125
            height: 70
            anchors.right: parent.right
            anchors.rightMargin: page.elements_spacing
            anchors.verticalCenter: parent.verticalCenter
            active: tabletAdapter.wifiEnabled
            clickable: !page.dialogOpen
            onToggled: page.switchWifi(active)
        }
    }

    Text {
        id: statusHeading
        objectName: "wifiStatusHeading"
        x: page.elements_spacing
        width: parent.width - 2 * page.elements_spacing
        anchors.top: wifiRow.bottom
        anchors.topMargin: page.elements_spacing
        text: page.textOf(tabletAdapter.operatingWiFi.statusStr)
        textFormat: Text.PlainText
        color: "black"
        font.pixelSize: 42
        elide: Text.ElideRight
    }

    SSIDItem {
        id: currentLink
        objectName: "wifiCurrentLink"
        x: page.elements_spacing
        width: parent.width - 2 * page.elements_spacing
        height: 80
        anchors.top: statusHeading.bottom
        anchors.topMargin: 30
        text: page.textOf(tabletAdapter.operatingWiFi.ssid)
        notchEnabled: true
        isLocked: false
        wifiState: page.textOf(tabletAdapter.operatingWiFi.icon)
        enabled: page.wifiOn && tabletAdapter.operatingWiFi.status === 0
        opacity: enabled ? 1.0 : 0.5
        clickable: !page.dialogOpen
        onClicked: page.openCurrentLink()
    }

    Item {
        id: listHeading
        x: page.elements_spacing
        width: parent.width - 2 * page.elements_spacing
        height: 80
        anchors.top: currentLink.bottom
        anchors.topMargin: page.elements_spacing

        Text {
            id: networksTitle
            anchors.verticalCenter: parent.verticalCenter
            text: "Networks"
            textFormat: Text.PlainText
            font.pixelSize: 42
        }

        LoadingIndicator {
            id: loadingIndicator
            objectName: "wifiLoadingIndicator"
            width: 150
            height: 50
            anchors.left: networksTitle.right
            anchors.leftMargin: 30
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            notchDefaulColor: "black"
            visible: false
        }
    }

    ListView {
        id: networkList
        objectName: "wifiNetworkList"
        x: page.elements_spacing
        width: parent.width - 2 * page.elements_spacing
        anchors.top: listHeading.bottom
        anchors.topMargin: 30
        anchors.bottom: joinButton.top
        anchors.bottomMargin: 30
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: tabletAdapter.availableSSIDs
        enabled: page.wifiOn
        opacity: enabled ? 1.0 : 0.5

        delegate: SSIDItem {
            objectName: "wifiNetwork" + index
            width: networkList.width
            height: 80
            text: page.textOf(modelData.SSID)
            wifiState: page.textOf(modelData.icon)
            isLocked: modelData.encrypted === true && modelData.saved !== true
            clickable: !page.dialogOpen
            onClicked: page.openListedNetwork(modelData)
        }
    }

    RMButtonNew {
        id: joinButton
        objectName: "wifiJoinButton"
        width: 400
        height: 80
        anchors.right: parent.right
        anchors.rightMargin: page.elements_spacing
        anchors.bottom: parent.bottom
        anchors.bottomMargin: page.elements_spacing
        text: "Join other network"
        buttonColor: "black"
        textColor: "white"
        enabled: page.wifiOn
        clickable: !page.dialogOpen
        onClicked: page.openOtherNetwork()
    }

    // Nothing behind the dialog takes a tap while it is open.
    RMMouseArea {
        objectName: "wifiDialogArea"
        anchors.fill: parent
        z: 10
        visible: page.ssidConnectMode

        SSIDConnectDialog {
            id: connectDialog
            objectName: "ssidConnectDialog"
            x: page.elements_spacing
            y: (page.height - (separator.y + page.elements_spacing) - 600) / 2
            width: page.width - 2 * page.elements_spacing
            height: 600
            onCloseClicked: {
                tabletAdapter.interruptIdle()
                page.ssidConnectMode = false
            }
            onRequestSent: page.ssidConnectMode = false
            onForgetClicked: {
                tabletAdapter.forgetSSID(ssid)
                page.ssidConnectMode = false
            }
        }
    }
}
