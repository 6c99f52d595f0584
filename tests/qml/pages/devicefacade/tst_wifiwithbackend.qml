import QtQuick 2.11
import QtTest 1.2
import RealFacadeHost 1.0
import DeviceFacadeHost 1.0
import VardeonTest 1.0
import "devicefacade.js" as DeviceFacade

// The Wi-Fi page over the real facade and its device back end, which runs the fake device's
// tools and scripts: what the page asks for reaches the radio's scripts, and what they report
// reaches the page.
Item {
    id: root
    width: 1404
    height: 1872

    TestCase {
        name: "WiFiPageWithBackEnd"
        when: windowShown

        readonly property string scripts: "/home/olvenra/scripts/"
        property QtObject facade: null
        property Item window: null
        property Item frame: null
        property Item page: null
        property Item dialog: null
        // Whether the page showed its indicator when it opened. A list of the start-up's scan may
        // still be on its way and hide it at the next turn of the event loop, so it is read at once.
        property bool indicatorAtOpening: false

        function find(name) {
            return harness.find(page, name)
        }

        function tap(item) {
            verify(item.visible && item.enabled, item.objectName)
            Pen.tap(item)
        }

        function indicator() {
            return find("wifiLoadingIndicator")
        }

        function entryNames() {
            var names = []
            for (var i = 0; harness.find(page, "wifiNetwork" + i); ++i)
                names.push(harness.find(harness.find(page, "wifiNetwork" + i), "ssidName").text)
            return names
        }

        // The facade with the start-up's own link check and scan answered, the pre-login frame,
        // then the Wi-Fi page opened from its settings icon.
        function init() {
            window = DeviceFacade.start(RealFacade, DeviceDesk, root)
            verify(window !== null)
            facade = RealFacade.facade
            tryVerify(function() { return facade.availableSSIDs.length === 3 && facade.operatingWiFi.status === 0 }, 20000)
            var loader = harness.find(window, "rootPageLoader")
            loader.source = Qt.resolvedUrl("../device/data/FrameHost.qml")
            frame = loader.item
            harness.settle(window)
            DeviceDesk.clearCalls()
            tap(harness.find(frame, "frameSettingsIcon"))
            page = harness.find(frame, "frameSupportLoader").item
            indicatorAtOpening = indicator().visible
            dialog = find("ssidConnectDialog")
            harness.settle(page)
        }

        function cleanup() {
            window = null
            frame = null
            page = null
            dialog = null
            facade = null
            indicatorAtOpening = false
            RealFacade.stop()
            DeviceDesk.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function test_opening_asks_for_the_status_and_the_list_hides_the_indicator() {
            verify(indicatorAtOpening)
            tryVerify(function() { return !indicator().visible }, 20000)
            verify(DeviceDesk.calls("iwconfig").length >= 1)
            compare(DeviceDesk.scriptCalls("getssid.sh"), [scripts + "getssid.sh"])
            compare(entryNames(), ["Ward", "Guest", "Lobby"])
            compare(harness.find(find("wifiCurrentLink"), "ssidName").text, "Home")
            compare(find("wifiStatusHeading").text, "Connected to:")
            harness.saveScreenshot(window, "wifi-page-back-end")
        }

        // The joins the radio's scripts were asked for.
        function joins() {
            return DeviceDesk.scriptCalls("connectwifi.sh").concat(DeviceDesk.scriptCalls("connectStoreWifi.sh"))
        }

        function openDialog(how) {
            tryVerify(function() { return !indicator().visible }, 20000)
            if (how === "link")
                tap(find("wifiCurrentLink"))
            else if (how === "join")
                tap(find("wifiJoinButton"))
            else
                tap(find("wifiNetwork" + how))
            harness.settle(page)
            verify(dialog.visible)
        }

        function typeAndConnect(ssid, password) {
            if (ssid !== undefined)
                harness.find(dialog, "ssidField").text = ssid
            if (password !== undefined)
                harness.find(dialog, "ssidPasswordField").text = password
            tap(harness.find(dialog, "ssidConnectButton"))
        }

        // A saved network joins by its name and the Default mark; any other with its password.
        function test_connect_reaches_the_radio_data() {
            return [
                { tag: "saved default network", open: 0, script: "connectwifi.sh", call: "connectwifi.sh|Ward|1" },
                { tag: "listed unsaved network", open: 1, password: "pw", script: "connectStoreWifi.sh",
                  call: "connectStoreWifi.sh|Guest|pw|0|0" },
                { tag: "another network", open: "join", ssid: "Home 2", password: "secret",
                  script: "connectStoreWifi.sh", call: "connectStoreWifi.sh|Home 2|secret|0|0" }
            ]
        }

        function test_connect_reaches_the_radio(data) {
            openDialog(data.open)
            typeAndConnect(data.ssid, data.password)
            verify(!dialog.visible)
            tryVerify(function() { return DeviceDesk.scriptCalls(data.script).length === 1 }, 20000)
            compare(DeviceDesk.scriptCalls(data.script), [scripts + data.call])
        }

        // Forgetting the current link also leaves it, and the scan that follows may join another
        // saved network (the radio's own reconnection); the other two join nothing.
        function test_disconnect_and_forget_reach_the_radio_data() {
            return [
                { tag: "disconnect the current link", open: "link", button: "ssidConnectButton",
                  disconnects: true, forgotten: "" },
                { tag: "forget the current link", open: "link", button: "ssidForgetButton",
                  disconnects: true, forgotten: "Home" },
                { tag: "forget a saved network", open: 0, button: "ssidForgetButton",
                  disconnects: false, forgotten: "Ward" }
            ]
        }

        function test_disconnect_and_forget_reach_the_radio(data) {
            openDialog(data.open)
            DeviceDesk.clearCalls()
            // What the page shows once the link is left, read when it shows it: the radio's next
            // link check, and later its own reconnection, may change it again at any time.
            var heading = find("wifiStatusHeading")
            var shownWhenLeft = null
            var joinsWhenLeft = null
            var onHeading = function() {
                if (shownWhenLeft !== null)
                    return
                shownWhenLeft = heading.text
                joinsWhenLeft = joins()
            }
            if (data.forgotten === "")
                heading.textChanged.connect(onHeading)
            tap(harness.find(dialog, data.button))
            verify(!dialog.visible)
            if (data.forgotten !== "") {
                tryVerify(function() { return !DeviceDesk.networkSaved(data.forgotten) }, 20000)
                tryVerify(function() { return DeviceDesk.scriptCalls("getssid.sh").length >= 1 }, 20000)
            }
            if (data.disconnects)
                tryVerify(function() { return DeviceDesk.scriptCalls("disconnectwifi.sh").length === 1 }, 20000)
            if (data.forgotten === "") {
                tryVerify(function() { return shownWhenLeft !== null }, 20000)
                heading.textChanged.disconnect(onHeading)
                compare(shownWhenLeft, "Disconnected:")
                compare(joinsWhenLeft, [])
            }
            if (data.forgotten === "Ward") {
                // The scan after forgetting lists the network as no longer saved.
                tryVerify(function() {
                    return facade.availableSSIDs.length === 3 && facade.availableSSIDs[0].SSID === "Ward"
                            && !facade.availableSSIDs[0].saved
                }, 20000)
                verify(DeviceDesk.networkSaved("Home"))
                compare(DeviceDesk.scriptCalls("disconnectwifi.sh"), [])
                compare(joins(), [])
            }
        }

        // A typed name that could not be a network's name is refused on the page: the radio's
        // scripts never see it. The valid name joined afterwards is the only join.
        function test_typed_name_refused_before_the_radio_data() {
            return [
                { tag: "slash", ssid: "../victim" },
                { tag: "dot dot", ssid: ".." },
                { tag: "control character", ssid: "a\nb" }
            ]
        }

        function test_typed_name_refused_before_the_radio(data) {
            openDialog("join")
            typeAndConnect(data.ssid, "secret")
            var message = harness.find(dialog, "ssidDialogMessage")
            verify(message.visible)
            compare(message.popupBody, "Please enter valid ssid/password.")
            tap(harness.find(message, "popupCloseButton"))
            typeAndConnect("Home 2", "secret")
            verify(!dialog.visible)
            tryVerify(function() { return DeviceDesk.scriptCalls("connectStoreWifi.sh").length >= 1 }, 20000)
            compare(DeviceDesk.scriptCalls("connectStoreWifi.sh"), [scripts + "connectStoreWifi.sh|Home 2|secret|0|0"])
        }

        function test_switch_reaches_the_radio() {
            tryVerify(function() { return !indicator().visible }, 20000)
            tap(find("wifiSwitch"))
            tryVerify(function() { return !facade.wifiEnabled }, 20000)
            compare(DeviceDesk.calls("rfkill"), ["block|wifi"])
            tryVerify(function() { return facade.availableSSIDs.length === 0 }, 20000)
            verify(!find("wifiNetworkList").enabled)
            tap(find("wifiSwitch"))
            verify(indicator().visible)
            tryVerify(function() { return facade.wifiEnabled && !indicator().visible }, 20000)
            compare(DeviceDesk.calls("rfkill"), ["block|wifi", "unblock|wifi"])
            tryVerify(function() { return entryNames().length === 3 }, 20000)
        }
    }
}
