import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0

// The Wi-Fi page opened from the pre-login frame's settings icon, against the stand-in facade.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "WiFiPage"
        when: windowShown

        property Item frame: null
        property Item page: null
        property Item dialog: null

        readonly property var homeLink: ({ "ssid": "Home", "status": 0, "statusStr": "Connected to:", "signalLevel": 80,
                                           "icon": "qrc:/Resources/icons/wifi_high.png" })
        readonly property var networks: [
            { "SSID": "Ward", "icon": "qrc:/Resources/icons/wifi_excellent.png", "level": 100, "encrypted": true,
              "saved": true, "Default": true },
            { "SSID": "Guest", "icon": "qrc:/Resources/icons/wifi_medium.png", "level": 60, "encrypted": true,
              "saved": false, "Default": false },
            { "SSID": "Lobby", "icon": "qrc:/Resources/icons/wifi_low.png", "level": 40, "encrypted": false,
              "saved": false, "Default": false }
        ]

        function find(name) {
            return harness.find(page, name)
        }

        function openPage() {
            Pen.tap(harness.find(frame, "frameSettingsIcon"))
            page = harness.find(frame, "frameSupportLoader").item
            dialog = find("ssidConnectDialog")
            harness.settle(page)
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            tabletAdapter.operatingWiFi = homeLink
            tabletAdapter.availableSSIDs = networks
            shell.start()
            frame = shell.showPage(Qt.resolvedUrl("data/FrameHost.qml"))
            openPage()
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        // The recorded calls among names, in order.
        function callsOf(names) {
            return tabletAdapter.callNames().filter(function(name) { return names.indexOf(name) >= 0 })
        }

        function indicator() {
            return find("wifiLoadingIndicator")
        }

        function entry(index) {
            return find("wifiNetwork" + index)
        }

        function dialogShown() {
            return dialog.visible
        }

        function test_opening_shows_the_indicator_until_a_list_arrives() {
            verify(indicator().visible)
            compare(tabletAdapter.callCount("updateNetworkStatus"), 1)
            tabletAdapter.availableSSIDsChanged()
            verify(!indicator().visible)
        }

        function test_list_entries_show_name_icon_and_padlock() {
            var expected = [ { name: "Ward", locked: false }, { name: "Guest", locked: true }, { name: "Lobby", locked: false } ]
            for (var i = 0; i < expected.length; ++i) {
                var row = entry(i)
                compare(harness.find(row, "ssidName").text, expected[i].name)
                compare(harness.find(row, "ssidPadlock").visible, expected[i].locked)
                compare(harness.find(row, "ssidSignal").source.toString(), networks[i].icon)
            }
            var link = find("wifiCurrentLink")
            compare(harness.find(link, "ssidName").text, "Home")
            verify(harness.find(link, "ssidNotch").visible)
            verify(!harness.find(link, "ssidPadlock").visible)
            compare(harness.find(link, "ssidSignal").source.toString(), homeLink.icon)
            compare(find("wifiStatusHeading").text, "Connected to:")
        }

        function test_back_closes_the_page() {
            Pen.tap(find("wifiBackIcon"))
            verify(!frame.supportPageLoaded)
            compare(harness.find(frame, "frameSupportLoader").source.toString(), "")
        }

        // The back end refuses a second scan by itself, so a refresh is never swallowed.
        function test_refresh_always_asks_again() {
            verify(indicator().visible)
            tabletAdapter.clearCalls()
            Pen.tap(find("wifiRefreshIcon"))
            verify(indicator().visible)
            compare(callsOf(["interruptIdle", "updateNetworkStatus"]), ["interruptIdle", "updateNetworkStatus"])
            tabletAdapter.availableSSIDsChanged()
            Pen.tap(find("wifiRefreshIcon"))
            verify(indicator().visible)
            compare(tabletAdapter.callCount("updateNetworkStatus"), 2)
        }

        function test_indicator_hides_when_no_list_arrives() {
            page.loadingTimeout = 50
            Pen.tap(find("wifiRefreshIcon"))
            verify(indicator().visible)
            tryCompare(indicator(), "visible", false, 5000)
        }

        function test_switch_off_and_on() {
            var wifiSwitch = find("wifiSwitch")
            tabletAdapter.availableSSIDsChanged()
            tabletAdapter.clearCalls()
            Pen.tap(wifiSwitch)
            verify(!page.wifiOn)
            verify(!indicator().visible)
            compare(tabletAdapter.callArgs("enableWifi"), [false])
            compare(tabletAdapter.callCount("interruptIdle"), 2) // the switch's own and the page's
            compare(tabletAdapter.callCount("updateNetworkStatus"), 0)

            tabletAdapter.clearCalls()
            Pen.tap(wifiSwitch)
            verify(page.wifiOn)
            verify(indicator().visible)
            compare(tabletAdapter.callArgs("enableWifi"), [true])
            // Switching on asks for the state and the list at once, so the indicator ends.
            compare(tabletAdapter.callCount("updateNetworkStatus"), 1)
            tabletAdapter.availableSSIDsChanged()
            verify(!indicator().visible)
        }

        function test_wifi_off_dims_and_disables() {
            tabletAdapter.wifiEnabled = false
            var list = find("wifiNetworkList")
            var join = find("wifiJoinButton")
            var link = find("wifiCurrentLink")
            verify(!list.enabled)
            compare(list.opacity, 0.5)
            verify(!join.enabled)
            compare(join.opacity, 0.5)
            verify(!link.enabled)
            compare(link.opacity, 0.5)
            Pen.tap(entry(0))
            Pen.tap(join)
            Pen.tap(link)
            verify(!dialogShown())
            compare(tabletAdapter.callCount("connectToSSID"), 0)
        }

        function test_current_link_row_data() {
            return [
                { tag: "connected", status: 0, statusStr: "Connected to:", enabled: true },
                { tag: "connecting", status: 1, statusStr: "Connecting to:", enabled: false },
                { tag: "disconnected", status: 2, statusStr: "Disconnected:", enabled: false },
                { tag: "no state yet", status: undefined, statusStr: undefined, enabled: false }
            ]
        }

        function test_current_link_row(data) {
            var link = { "ssid": "Home", "icon": homeLink.icon }
            if (data.status !== undefined) {
                link.status = data.status
                link.statusStr = data.statusStr
            }
            tabletAdapter.operatingWiFi = link
            var row = find("wifiCurrentLink")
            compare(row.enabled, data.enabled)
            compare(row.opacity, data.enabled ? 1.0 : 0.5)
            compare(find("wifiStatusHeading").text, data.statusStr === undefined ? "" : data.statusStr)
            Pen.tap(row)
            compare(dialogShown(), data.enabled)
        }

        function test_dialog_modes_data() {
            return [
                { tag: "current link", open: "link", title: "Operating network", ssid: "Home", editable: false,
                  defaultShown: false, defaultChecked: false, password: false, button: "Disconnect", forget: true },
                { tag: "listed saved default", open: 0, title: "Connect to network", ssid: "Ward", editable: false,
                  defaultShown: true, defaultChecked: true, password: false, button: "Connect", forget: true },
                { tag: "listed unsaved encrypted", open: 1, title: "Connect to network", ssid: "Guest", editable: false,
                  defaultShown: true, defaultChecked: false, password: true, button: "Connect", forget: false },
                { tag: "other network", open: "join", title: "Connect to network", ssid: "", editable: true,
                  defaultShown: true, defaultChecked: false, password: true, button: "Connect", forget: false }
            ]
        }

        function openDialog(how) {
            if (how === "link")
                Pen.tap(find("wifiCurrentLink"))
            else if (how === "join")
                Pen.tap(find("wifiJoinButton"))
            else
                Pen.tap(entry(how))
            harness.settle(page)
            verify(dialogShown())
        }

        function test_dialog_modes(data) {
            openDialog(data.open)
            var ssidField = harness.find(dialog, "ssidField")
            compare(harness.find(dialog, "ssidDialogTitle").text, data.title)
            compare(ssidField.text, data.ssid)
            compare(ssidField.editable, data.editable)
            compare(harness.find(dialog, "ssidDefaultBox").visible, data.defaultShown)
            compare(harness.find(dialog, "ssidDefaultBox").checked, data.defaultChecked)
            compare(harness.find(dialog, "ssidPasswordField").visible, data.password)
            compare(harness.find(dialog, "ssidConnectButton").text, data.button)
            compare(harness.find(dialog, "ssidForgetButton").visible, data.forget)
            verify(!harness.find(dialog, "ssidHiddenBox").visible)
        }

        function typeAndConnect(ssid, password) {
            var ssidField = harness.find(dialog, "ssidField")
            if (ssid !== undefined)
                ssidField.text = ssid
            harness.find(dialog, "ssidPasswordField").text = password
            Pen.tap(harness.find(dialog, "ssidConnectButton"))
        }

        function longText(unit, count) {
            var text = ""
            for (var i = 0; i < count; ++i)
                text += unit
            return text
        }

        function test_connect_validation_data() {
            return [
                { tag: "typed network", open: "join", ssid: "Home 2", password: "secret", sent: true },
                { tag: "empty ssid", open: "join", ssid: "", password: "secret", sent: false },
                { tag: "empty password asked", open: "join", ssid: "Home 2", password: "", sent: false },
                { tag: "32 bytes", open: "join", ssid: longText("a", 32), password: "p", sent: true },
                { tag: "33 bytes", open: "join", ssid: longText("a", 33), password: "p", sent: false },
                { tag: "16 two-byte letters", open: "join", ssid: longText("\u00e9", 16), password: "p", sent: true },
                { tag: "17 two-byte letters", open: "join", ssid: longText("\u00e9", 17), password: "p", sent: false },
                { tag: "8 four-byte signs", open: "join", ssid: longText("\ud83d\ude00", 8), password: "p", sent: true },
                { tag: "9 four-byte signs", open: "join", ssid: longText("\ud83d\ude00", 9), password: "p", sent: false },
                { tag: "lone surrogate", open: "join", ssid: "a\ud800", password: "p", sent: false },
                { tag: "slash", open: "join", ssid: "../victim", password: "p", sent: false },
                { tag: "dot", open: "join", ssid: ".", password: "p", sent: false },
                { tag: "dot dot", open: "join", ssid: "..", password: "p", sent: false },
                { tag: "three dots", open: "join", ssid: "...", password: "p", sent: true },
                { tag: "tab", open: "join", ssid: "a\tb", password: "p", sent: false },
                { tag: "line feed", open: "join", ssid: "a\nb", password: "p", sent: false },
                { tag: "delete", open: "join", ssid: "a\u007f", password: "p", sent: false },
                { tag: "markup is a name", open: "join", ssid: "<b>x", password: "p", sent: true },
                { tag: "saved needs no password", open: 0, password: "", sent: true, ssid: undefined },
                { tag: "unsaved encrypted needs one", open: 1, password: "", sent: false, ssid: undefined },
                { tag: "unsaved open needs one too", open: 2, password: "", sent: false, ssid: undefined },
                { tag: "unsaved open with text", open: 2, password: "x", sent: true, ssid: undefined }
            ]
        }

        function test_connect_validation(data) {
            openDialog(data.open)
            typeAndConnect(data.ssid, data.password)
            var message = harness.find(dialog, "ssidDialogMessage")
            if (data.sent) {
                compare(tabletAdapter.callCount("connectToSSID"), 1)
                var args = tabletAdapter.callArgs("connectToSSID")
                if (data.ssid !== undefined)
                    compare(args[0], data.ssid)
                compare(args[1], data.password)
                compare(args[2], 0) // "Hidden" is never shown
                verify(!message.visible)
                verify(!dialogShown())
            } else {
                compare(tabletAdapter.callCount("connectToSSID"), 0)
                verify(message.visible)
                compare(message.popupBody, "Please enter valid ssid/password.")
                verify(dialogShown())
                Pen.tap(harness.find(message, "popupCloseButton"))
                verify(!message.visible)
                verify(dialogShown())
            }
        }

        // A network from the scan list is joined under its own name, whatever the name holds,
        // unless the name could not name its saved file; then the dialog says so.
        function test_listed_names_data() {
            return [
                { tag: "longer than a typed name may be", ssid: longText("\u00e9", 20), sent: true },
                { tag: "tab", ssid: "Ward\t2", sent: true },
                { tag: "markup", ssid: "<b>Ward", sent: true },
                { tag: "three dots", ssid: "...", sent: true },
                { tag: "slash", ssid: "../victim", sent: false },
                { tag: "dot", ssid: ".", sent: false },
                { tag: "dot dot", ssid: "..", sent: false }
            ]
        }

        function test_listed_names(data) {
            tabletAdapter.availableSSIDs = [{ "SSID": data.ssid, "icon": "qrc:/Resources/icons/wifi_medium.png", "level": 60,
                                              "encrypted": true, "saved": false, "Default": false }]
            harness.settle(page)
            openDialog(0)
            compare(harness.find(dialog, "ssidField").text, data.ssid)
            typeAndConnect(undefined, "pw")
            var message = harness.find(dialog, "ssidDialogMessage")
            if (data.sent) {
                compare(tabletAdapter.callArgs("connectToSSID"), [data.ssid, "pw", 0, 0, false, true])
                verify(!message.visible)
                verify(!dialogShown())
            } else {
                compare(tabletAdapter.callCount("connectToSSID"), 0)
                verify(message.visible)
                compare(message.popupBody, "The name of this network cannot be used on this device.")
                verify(dialogShown())
            }
        }

        function test_listed_network_request_carries_its_flags() {
            openDialog(0)
            Pen.tap(harness.find(dialog, "ssidConnectButton"))
            compare(tabletAdapter.callArgs("connectToSSID"), ["Ward", "", 0, 1, true, true])
            openDialog(1)
            typeAndConnect(undefined, "pw")
            compare(tabletAdapter.callArgs("connectToSSID"), ["Guest", "pw", 0, 0, false, true])
            openDialog(2)
            harness.find(dialog, "ssidDefaultBox").checked = true
            typeAndConnect(undefined, "pw")
            compare(tabletAdapter.callArgs("connectToSSID"), ["Lobby", "pw", 0, 1, false, false])
        }

        function test_enter_in_the_password_field_connects() {
            openDialog(1)
            var password = harness.find(dialog, "ssidPasswordField")
            password.text = "pw"
            password.accepted()
            compare(tabletAdapter.callArgs("connectToSSID"), ["Guest", "pw", 0, 0, false, true])
            verify(!dialogShown())
        }

        function test_disconnect_and_forget_data() {
            return [
                { tag: "disconnect the current link", open: "link", button: "ssidConnectButton",
                  signal: "disconnectFromSSID", args: ["Home"] },
                { tag: "forget the current link", open: "link", button: "ssidForgetButton",
                  signal: "forgetSSID", args: ["Home"] },
                { tag: "forget a saved network", open: 0, button: "ssidForgetButton",
                  signal: "forgetSSID", args: ["Ward"] }
            ]
        }

        function test_disconnect_and_forget(data) {
            openDialog(data.open)
            tabletAdapter.clearCalls()
            Pen.tap(harness.find(dialog, data.button))
            compare(tabletAdapter.callCount(data.signal), 1)
            compare(tabletAdapter.callArgs(data.signal), data.args)
            compare(tabletAdapter.callCount("connectToSSID"), 0)
            verify(!dialogShown())
        }

        function test_close_box_closes_and_clears() {
            openDialog(0)
            verify(harness.find(dialog, "ssidDefaultBox").checked)
            tabletAdapter.clearCalls()
            Pen.tap(harness.find(dialog, "ssidDialogClose"))
            verify(!dialogShown())
            compare(tabletAdapter.callCount("interruptIdle"), 1)
            verify(!harness.find(dialog, "ssidDefaultBox").checked)
            verify(dialog.popupAccepted === null)
            compare(tabletAdapter.callCount("connectToSSID"), 0)
        }

        // The password never outlives the dialog: it is emptied (and masked again) whenever the
        // dialog is shown or hidden.
        function test_password_is_emptied_when_the_dialog_shows_or_hides() {
            openDialog(1)
            var password = harness.find(dialog, "ssidPasswordField")
            password.text = "secret"
            Pen.tap(harness.find(password, "textFieldIcon"))
            compare(password.echoMode, TextInput.Normal)
            Pen.tap(harness.find(dialog, "ssidDialogClose"))
            compare(password.text, "")
            password.text = "typed while hidden"
            openDialog(1)
            compare(password.text, "")
            compare(password.echoMode, TextInput.Password)
        }

        // The password goes to the facade and nowhere else: nothing the dialog does with it
        // (a refused request, showing it, a request sent) writes it to the log.
        function test_password_is_never_logged() {
            var secret = "Pa55-w0rd"
            harness.captureLog()
            openDialog("join")
            typeAndConnect("", secret)
            Pen.tap(harness.find(harness.find(dialog, "ssidDialogMessage"), "popupCloseButton"))
            var password = harness.find(dialog, "ssidPasswordField")
            Pen.tap(harness.find(password, "textFieldIcon"))
            typeAndConnect("Home 2", secret)
            var leaked = harness.takeLog().filter(function(line) { return line.indexOf(secret) >= 0 })
            compare(tabletAdapter.callArgs("connectToSSID")[1], secret)
            compare(leaked, [])
        }

        function test_typed_name_stays_editable_only_for_another_network() {
            openDialog("join")
            harness.find(dialog, "ssidField").text = "Typed"
            Pen.tap(harness.find(dialog, "ssidDialogClose"))
            openDialog(0)
            compare(harness.find(dialog, "ssidField").text, "Ward")
            verify(!harness.find(dialog, "ssidField").editable)
        }

        function test_page_behind_the_dialog_takes_no_tap() {
            openDialog(0)
            tabletAdapter.clearCalls()
            Pen.tap(find("wifiRefreshIcon"))
            Pen.tap(find("wifiSwitch"))
            Pen.tap(find("wifiBackIcon"))
            verify(dialogShown())
            verify(frame.supportPageLoaded)
            compare(tabletAdapter.callCount("updateNetworkStatus"), 0)
            compare(tabletAdapter.callCount("enableWifi"), 0)
        }

        function test_page_takes_no_tap_under_a_window_popup() {
            shell.windowProperties.showMessage(true, "Busy", false, true)
            verify(page.dialogOpen)
            tabletAdapter.clearCalls()
            verify(!find("wifiSwitch").clickable)
            Pen.tap(find("wifiJoinButton"))
            Pen.tap(entry(1))
            Pen.tap(find("wifiRefreshIcon"))
            verify(!dialogShown())
            compare(tabletAdapter.callCount("updateNetworkStatus"), 0)
        }

        function test_radio_texts_are_plain() {
            tabletAdapter.operatingWiFi = { "ssid": "<i>Home</i>", "status": 0, "statusStr": "<b>Connected</b> to:",
                                            "icon": homeLink.icon }
            tabletAdapter.availableSSIDs = [ { "SSID": "<b>x</b>", "icon": networks[0].icon, "level": 100,
                                               "encrypted": true, "saved": false, "Default": false } ]
            harness.settle(page)
            var name = harness.find(entry(0), "ssidName")
            compare(name.text, "<b>x</b>")
            compare(name.textFormat, Text.PlainText)
            compare(find("wifiStatusHeading").text, "<b>Connected</b> to:")
            compare(find("wifiStatusHeading").textFormat, Text.PlainText)
            compare(harness.find(find("wifiCurrentLink"), "ssidName").textFormat, Text.PlainText)
            verify(harness.saveScreenshot(shell.window, "wifi-page") !== "")
        }

        function test_dialog_screenshot() {
            openDialog(1)
            harness.find(dialog, "ssidPasswordField").text = "secret"
            verify(harness.saveScreenshot(shell.window, "wifi-connect-dialog") !== "")
        }
    }
}
