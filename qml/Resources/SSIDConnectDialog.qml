import QtQuick 2.11

// The dialog that joins, disconnects from or forgets a Wi-Fi network. The page prepares it
// (ssidText, ssidSaved, ssidEncrypted, isOperatingWifiItem, the Default box and popupAccepted,
// the request to send) and shows it. Connect and Disconnect call popupAccepted and emit
// requestSent; Forget emits forgetClicked; the close box emits closeClicked. A request that
// cannot be sent shows its message over the dialog. The password is never logged; it is
// emptied and masked again whenever the dialog is shown or hidden.
Rectangle {
    id: dialog

    property color popupBackgroundColor: "black"
    property var popupAccepted: null
    property alias ssidText: ssidField.text
    property bool ssidSaved: false
    property bool ssidEncrypted: true
    property bool isOperatingWifiItem: false
    property int columnCount: ssidSaved ? 3 : 4
    property int columsItemsSpacing: (height - columnCount * 80) / columnCount

    readonly property string invalidInputMessage: "Please enter valid ssid/password."
    readonly property string unusableNameMessage: "The name of this network cannot be used on this device."

    signal closeClicked()
    signal requestSent()
    signal forgetClicked(string ssid)

    color: popupBackgroundColor

    // An SSID that a network can carry and that names no other file on the device: 1 to 32
    // bytes of UTF-8, no "/", no control characters, neither "." nor "..".
    function validSsid(ssid) {
        if (ssid === "" || ssid === "." || ssid === "..")
            return false
        if (ssid.indexOf("/") >= 0 || /[\u0000-\u001f\u007f-\u009f]/.test(ssid))
            return false
        var encoded
        try {
            encoded = encodeURIComponent(ssid)
        } catch (e) {
            return false // a lone surrogate has no UTF-8 form
        }
        return encoded.replace(/%[0-9A-F]{2}/g, "x").length <= 32
    }

    // A name from the scan list is the network's own, whatever it holds; it is refused only
    // where it could not name the network's saved file on the device.
    function usableListedSsid(ssid) {
        return ssid !== "" && ssid !== "." && ssid !== ".." && ssid.indexOf("/") < 0 && ssid.indexOf("\u0000") < 0
    }

    function showMessage(text) {
        messagePopup.popupBody = text
        messagePopup.visible = true
    }

    function connectToSSID() {
        var ssid = ssidField.text
        var passwordAsked = !ssidSaved
        // Only a typed name is checked as typed input.
        var listed = !ssidField.editable
        if (listed && !usableListedSsid(ssid)) {
            showMessage(unusableNameMessage)
            return
        }
        var nameAccepted = listed || validSsid(ssid)
        if (popupAccepted && nameAccepted && (!passwordAsked || passwordField.text !== "")) {
            popupAccepted(ssid, passwordField.text, hiddenBox.checked ? 1 : 0, defaultBox.checked ? 1 : 0,
                          ssidSaved, ssidEncrypted)
            requestSent()
        } else {
            showMessage(invalidInputMessage)
        }
    }

    function disconnectFromSSID(panned_ssid) {
        if (!popupAccepted)
            return
        popupAccepted(panned_ssid)
        requestSent()
    }

    function set_ssid_default(checked) {
        defaultBox.checked = checked ? true : false
    }

    onVisibleChanged: {
        ssidField.editable = ssidText === ""
        passwordField.text = ""
        passwordField.password = true
        hiddenBox.checked = false
        if (!visible) {
            popupAccepted = null
            defaultBox.checked = false
        }
    }

    Rectangle {
        objectName: "ssidDialogClose"
        width: 40
        height: 40
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        color: "white"
        Image {
            width: 25
            height: 25
            anchors.centerIn: parent
            source: "qrc:/Resources/icons/search_clearldpi.png"
            sourceSize.width: width
            sourceSize.height: height
        }
        RMMouseArea {
            anchors.fill: parent
            onClicked: dialog.closeClicked()
        }
    }

    Column {
        anchors.fill: parent
        topPadding: dialog.columsItemsSpacing / 2
        spacing: dialog.columsItemsSpacing

        Text {
            objectName: "ssidDialogTitle"
            width: parent.width
            height: 80
            text: dialog.isOperatingWifiItem ? "Operating network" : "Connect to network"
            textFormat: Text.PlainText
            color: "white"
            font.bold: true
            font.pixelSize: 40
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: dialog.width * 0.02

            RMTextField {
                id: ssidField
                objectName: "ssidField"
                width: dialog.width * 0.6
                height: 80
                label: "SSID"
            }

            RMCheckBox {
                id: defaultBox
                objectName: "ssidDefaultBox"
                width: dialog.width * 0.22
                height: ssidField.height
                visible: !dialog.isOperatingWifiItem
                text: "Default"
                textColorBlack: false
                checked: false
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !dialog.ssidSaved

            RMTextField {
                id: passwordField
                objectName: "ssidPasswordField"
                width: dialog.width * 0.82
                height: 80
                label: "Password"
                password: true
                keyBoardFieldHasIcon: true
                keyboardImage: password ? "qrc:/Resources/icons/hide_password.png"
                                        : "qrc:/Resources/icons/show_password.png"
                onAccepted: dialog.connectToSSID()
            }

            RMCheckBox {
                id: hiddenBox
                objectName: "ssidHiddenBox"
                visible: false
                text: "Hidden"
                textColorBlack: false
                checked: false
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 80

            RMButtonNew {
                objectName: "ssidConnectButton"
                width: 300
                height: 80
                text: dialog.isOperatingWifiItem ? "Disconnect" : "Connect"
                textColor: "black"
                buttonColor: "white"
                fontBold: true
                onClicked: {
                    if (dialog.isOperatingWifiItem)
                        dialog.disconnectFromSSID(ssidField.text)
                    else
                        dialog.connectToSSID()
                }
            }

            RMButtonNew {
                objectName: "ssidForgetButton"
                width: 300
                height: 80
                visible: dialog.ssidSaved
                text: "Forget"
                textColor: "black"
                buttonColor: "white"
                fontBold: true
                onClicked: dialog.forgetClicked(dialog.ssidText)
            }
        }
    }

    RMSingleButtonPopup {
        id: messagePopup
        objectName: "ssidDialogMessage"
        anchors.fill: parent
        z: 10
        visible: false
    }
}
