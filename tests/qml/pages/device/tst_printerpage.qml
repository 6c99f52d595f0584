import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0

// The local printer page, hosted as the settings page hosts it, against the stand-in facade.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "PrinterPage"
        when: windowShown

        readonly property string testPage: ":/Resources/images/testPage.png"
        readonly property string sentText: "Test page is sent to operating printer..."
        readonly property string failedText: "Failed send test page to printer."
        readonly property var printers: [
            { "machine_no": "DM-1", "ip_address": "10.0.0.5", "port": "9100", "tag_name": "Ward A" },
            { "machine_no": 7, "ip_address": "10.0.0.6", "port": "9101", "tag_name": "Ward B" }
        ]

        property Item host: null
        property Item page: null

        function find(name) {
            return harness.find(page, name)
        }

        function message() {
            return find("printerMessage")
        }

        function bubble() {
            return harness.find(shell.window, "notificationBubble")
        }

        function setPrinters(list, defaultPrinter) {
            tabletAdapter.availablePrinters = list
            tabletAdapter.availablePrintersNames = list.map(function(p) { return p.tag_name })
            tabletAdapter.defaultPrinterObj = defaultPrinter
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            tabletAdapter.operatingWiFi = { "ssid": "Home", "status": 0, "statusStr": "Connected to:" }
            setPrinters(printers, printers[0])
            // The facade's rule: no list or no name, nothing sent.
            tabletAdapter.setAnswer("printTestPage", function(name) {
                return tabletAdapter.availablePrinters.length > 0 && name !== ""
            })
            shell.start()
            host = shell.showPage(Qt.resolvedUrl("data/SupportHost.qml"))
            page = host.open("qrc:/pages/PrinterPage.qml")
            harness.settle(page)
            tabletAdapter.clearCalls()
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function test_switches_data() {
            return [
                { tag: "printing off", name: "printingSwitch", printerEnabled: 1, ask: 0, active: true,
                  call: "changePrinterEnabled", args: [false] },
                { tag: "printing on", name: "printingSwitch", printerEnabled: 0, ask: 0, active: false,
                  call: "changePrinterEnabled", args: [true] },
                { tag: "stop asking", name: "notificationSwitch", printerEnabled: 1, ask: 0, active: true,
                  call: "changeShowPrintOrderDialog", args: [true] },
                { tag: "ask again", name: "notificationSwitch", printerEnabled: 1, ask: 1, active: false,
                  call: "changeShowPrintOrderDialog", args: [false] }
            ]
        }

        function test_switches(data) {
            tabletAdapter.printerEnabled = data.printerEnabled
            tabletAdapter.showPrintOrderDialog = data.ask
            var control = find(data.name)
            compare(control.active, data.active)
            Pen.tap(control)
            compare(tabletAdapter.callCount(data.call), 1)
            compare(tabletAdapter.callArgs(data.call), data.args)
            compare(tabletAdapter.callCount("interruptIdle"), 2) // the switch's own and the page's
        }

        function test_rows_follow_printing() {
            var rows = ["notificationSwitch", "printerIdRow", "printerIpRow", "printerCombo", "testPrintButton"]
            tabletAdapter.printerEnabled = 0
            verify(find("printingSwitch").visible)
            rows.forEach(function(name) { verify(!find(name).visible, name) })
            tabletAdapter.printerEnabled = 1
            rows.forEach(function(name) { verify(find(name).visible, name) })
        }

        function test_combo_starts_on_the_default_printer() {
            var combo = find("printerCombo")
            compare(combo.currentIndex, -1)
            compare(combo.displayText, "Ward A")
            compare(harness.find(find("printerIdRow"), "settingValue").text, "DM-1")
            compare(harness.find(find("printerIpRow"), "settingValue").text, "10.0.0.5")

            // Choosing a printer changes what is shown and tested, not the default printer.
            Pen.tap(combo)
            verify(combo.popupVisible)
            tryVerify(function() { return combo.popup.contentItem.contentItem.children.length >= 2 })
            harness.settle(combo)
            tabletAdapter.clearCalls()
            Pen.tap(combo.popup.contentItem.itemAtIndex ? combo.popup.contentItem.itemAtIndex(1)
                                                         : combo.popup.contentItem.contentItem.children[1])
            compare(combo.currentIndex, 1)
            compare(tabletAdapter.callCount("interruptIdle"), 1)
            compare(combo.displayText, "Ward B")
            compare(harness.find(find("printerIdRow"), "settingValue").text, "7")
            compare(harness.find(find("printerIpRow"), "settingValue").text, "10.0.0.6")
            compare(tabletAdapter.callCount("setDefaultPrinter"), 0)

            // A new list starts again with nothing chosen.
            setPrinters([printers[1]], printers[1])
            compare(combo.currentIndex, -1)
            compare(combo.displayText, "Ward B")
        }

        function test_no_default_printer_shows_empty_fields() {
            setPrinters([], {})
            compare(find("printerCombo").displayText, "")
            compare(harness.find(find("printerIdRow"), "settingValue").text, "")
            compare(harness.find(find("printerIpRow"), "settingValue").text, "")
        }

        function test_test_print_data() {
            var connected = { "ssid": "Home", "status": 0, "statusStr": "Connected to:" }
            return [
                { tag: "no printer list", printers: [], wifi: true, link: connected, asked: true, text: failedText },
                { tag: "default printer", printers: printers, wifi: true, link: connected, asked: true,
                  name: "Ward A", text: sentText },
                { tag: "chosen printer", printers: printers, choose: 1, wifi: true, link: connected, asked: true,
                  name: "Ward B", text: sentText },
                { tag: "wifi off", printers: printers, wifi: false, link: connected, asked: false, text: failedText },
                { tag: "connecting", printers: printers, wifi: true, asked: false, text: failedText,
                  link: { "ssid": "Home", "status": 1, "statusStr": "Connecting to:" } },
                { tag: "disconnected", printers: printers, wifi: true, asked: false, text: failedText,
                  link: { "ssid": "Home", "status": 2, "statusStr": "Disconnected:" } },
                { tag: "no link reported yet", printers: printers, wifi: true, link: {}, asked: false, text: failedText }
            ]
        }

        function test_test_print(data) {
            setPrinters(data.printers, data.printers.length ? data.printers[0] : {})
            tabletAdapter.wifiEnabled = data.wifi
            tabletAdapter.operatingWiFi = data.link
            if (data.choose !== undefined)
                find("printerCombo").currentIndex = data.choose
            Pen.tap(find("testPrintButton"))
            compare(tabletAdapter.callCount("printTestPage"), data.asked ? 1 : 0)
            if (data.name !== undefined)
                compare(tabletAdapter.callArgs("printTestPage"), [data.name])
            verify(message().visible)
            compare(message().popupBody, data.text)
            Pen.tap(harness.find(message(), "popupCloseButton"))
            verify(!message().visible)
        }

        function test_print_outcomes_data() {
            return [
                { tag: "test page printed", success: true, path: testPage, text: "Page sent to printer successfully." },
                { tag: "test page given up", success: false, path: testPage,
                  text: "Failed to send page to printer, printer not available." },
                { tag: "another page printed", success: true, path: "/data/printQueue/order.png", text: sentText },
                { tag: "another page given up", success: false, path: "/data/printQueue/order.png", text: sentText }
            ]
        }

        function test_print_outcomes(data) {
            Pen.tap(find("testPrintButton"))
            compare(message().popupBody, sentText)
            tabletAdapter.printPageSuccess(data.success, data.path)
            verify(message().visible)
            compare(message().popupBody, data.text)
        }

        function test_outcome_of_another_page_shows_nothing() {
            tabletAdapter.printPageSuccess(false, "/data/printQueue/order.png")
            verify(!message().visible)
        }

        function test_test_print_waits_for_the_list_and_dialogs() {
            var combo = find("printerCombo")
            Pen.tap(combo)
            verify(combo.popupVisible)
            verify(!find("testPrintButton").clickable)
            combo.popup.close()
            shell.windowProperties.showMessage(true, "Busy", false, true)
            verify(!find("testPrintButton").clickable)
        }

        function test_refresh_asks_for_the_printer_list() {
            var indicator = harness.find(shell.window, "loadingIndicator")
            Pen.tap(find("printerRefreshIcon"))
            verify(indicator.visible)
            var names = ["interruptIdle", "getLocalPrintUpdate"]
            compare(tabletAdapter.callNames().filter(function(name) { return names.indexOf(name) >= 0 }), names)
            compare(tabletAdapter.callArgs("getLocalPrintUpdate"), [true])
        }

        function test_refresh_ignored_under_a_message() {
            Pen.tap(find("testPrintButton"))
            tabletAdapter.clearCalls()
            Pen.tap(find("printerRefreshIcon"))
            compare(tabletAdapter.callCount("getLocalPrintUpdate"), 0)
        }

        function test_printer_list_reply_data() {
            return [
                { tag: "refused at High", api: "LOCAL_PRINT_SERVICE", ok: true, accepted: false, priority: 4,
                  hides: true, shows: true },
                { tag: "network error at High", api: "LOCAL_PRINT_SERVICE", ok: false, accepted: false, priority: 4,
                  hides: true, shows: true },
                { tag: "accepted at High", api: "LOCAL_PRINT_SERVICE", ok: true, accepted: true, priority: 4,
                  hides: true, shows: false },
                { tag: "refused in a sync", api: "LOCAL_PRINT_SERVICE", ok: true, accepted: false, priority: 1,
                  hides: true, shows: false },
                { tag: "another call", api: "USERS", ok: false, accepted: false, priority: 4, hides: false, shows: false },
                { tag: "page hidden", api: "LOCAL_PRINT_SERVICE", ok: false, accepted: false, priority: 4,
                  hidden: true, hides: false, shows: false }
            ]
        }

        function test_printer_list_reply(data) {
            shell.window.loadingIndicatorVisible = true
            if (data.hidden)
                host.visible = false
            tabletAdapter.apiResponseReceived(data.ok, data.accepted, data.api, data.priority, "<b>No print service</b>")
            compare(shell.window.loadingIndicatorVisible, !data.hides)
            compare(bubble().visible, data.shows)
            if (data.shows) {
                compare(harness.find(bubble(), "bubbleBody").text, "<b>No print service</b>")
                compare(harness.find(bubble(), "bubbleBody").textFormat, Text.PlainText)
                verify(shell.windowProperties.centerMiddle)
                verify(shell.windowProperties.singleButton)
            }
        }

        function test_back_closes_the_page() {
            Pen.tap(find("printerBackIcon"))
            verify(!host.supportPageLoaded)
            compare(host.subPage, null)
        }

        function test_server_texts_are_plain() {
            var odd = { "machine_no": "<b>1</b>", "ip_address": "<i>10.0.0.9</i>", "port": "1", "tag_name": "<u>Ward</u>" }
            setPrinters([odd], odd)
            var combo = find("printerCombo")
            compare(combo.displayText, "<u>Ward</u>")
            compare(combo.contentItem.textFormat, Text.PlainText)
            var id = harness.find(find("printerIdRow"), "settingValue")
            compare(id.text, "<b>1</b>")
            compare(id.textFormat, Text.PlainText)
        }

        function test_screenshot() {
            verify(harness.saveScreenshot(shell.window, "printer-page") !== "")
        }
    }
}
