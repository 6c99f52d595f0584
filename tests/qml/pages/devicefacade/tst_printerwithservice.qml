import QtQuick 2.11
import QtTest 1.2
import RealFacadeHost 1.0
import DeviceFacadeHost 1.0
import VardeonTest 1.0
import "devicefacade.js" as DeviceFacade

// The printer page over the real facade: a test print goes through the order manager's print
// client to the fake print service, and with Wi-Fi off or no link nothing is sent and the page
// says so.
Item {
    id: root
    width: 1404
    height: 1872

    TestCase {
        name: "PrinterPageWithPrintService"
        when: windowShown

        readonly property string sentText: "Test page is sent to operating printer..."
        readonly property string failedText: "Failed send test page to printer."
        readonly property string linkUp: "wlan0     IEEE 802.11  ESSID:\"Home\"\n          Link Quality=50/70  Signal level=-55 dBm\n"
        readonly property string linkDown: "wlan0     IEEE 802.11  ESSID:off/any\n"
        property QtObject facade: null
        property Item window: null
        property Item page: null

        function find(name) {
            return harness.find(page, name)
        }

        function tap(item) {
            verify(item.visible && item.enabled, item.objectName)
            Pen.tap(item)
        }

        function message() {
            return find("printerMessage")
        }

        // The facade with the link up and the printer list read, then the printer page hosted
        // as the settings page hosts it.
        function init() {
            window = DeviceFacade.start(RealFacade, DeviceDesk, root)
            verify(window !== null)
            facade = RealFacade.facade
            tryVerify(function() {
                return facade.operatingWiFi.status === 0 && facade.defaultPrinterObj.tag_name === "Ward A"
            }, 20000)
            var loader = harness.find(window, "rootPageLoader")
            loader.source = Qt.resolvedUrl("../device/data/SupportHost.qml")
            page = loader.item.open("qrc:/pages/PrinterPage.qml")
            harness.settle(window)
        }

        function cleanup() {
            window = null
            page = null
            facade = null
            RealFacade.stop()
            DeviceDesk.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function testPrint(text) {
            tap(find("testPrintButton"))
            verify(message().visible)
            compare(message().popupBody, text)
        }

        function test_test_page_reaches_the_print_service() {
            testPrint(sentText)
            tryVerify(function() { return DeviceDesk.printedFiles().length === 1 }, 20000)
            compare(DeviceDesk.printedFiles(), ["testPage.png"])
            compare(DeviceDesk.printRequestPath(0), "/api/print/document")
            tryCompare(message(), "popupBody", "Page sent to printer successfully.", 20000)
        }

        function closeGate(gate) {
            if (gate === "wifi") {
                facade.enableWifi(false)
                tryVerify(function() { return !facade.wifiEnabled }, 20000)
            } else {
                DeviceDesk.answer("iwconfig", linkDown)
                facade.updateNetworkStatus()
                tryVerify(function() { return facade.operatingWiFi.status !== 0 }, 20000)
            }
        }

        function openGate(gate) {
            if (gate === "wifi") {
                facade.enableWifi(true)
                tryVerify(function() { return facade.wifiEnabled && facade.operatingWiFi.status === 0 }, 20000)
            } else {
                DeviceDesk.answer("iwconfig", linkUp)
                facade.updateNetworkStatus()
                tryVerify(function() { return facade.operatingWiFi.status === 0 }, 20000)
            }
        }

        // A test print that the print client would drop is not sent, and the page says it failed;
        // once the gate is open again the next test print is the only page the service sees.
        // (With printing off the page hides the test print.)
        function test_failed_test_print_data() {
            return [
                { tag: "wifi off", gate: "wifi" },
                { tag: "not connected", gate: "link" }
            ]
        }

        function test_failed_test_print(data) {
            closeGate(data.gate)
            testPrint(failedText)
            tap(harness.find(message(), "popupCloseButton"))
            verify(!message().visible)
            openGate(data.gate)
            testPrint(sentText)
            tryCompare(message(), "popupBody", "Page sent to printer successfully.", 20000)
            compare(DeviceDesk.printedFiles(), ["testPage.png"])
        }
    }
}
