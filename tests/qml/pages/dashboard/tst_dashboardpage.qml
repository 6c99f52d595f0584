import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "../pagetest.js" as PageTest

// The dashboard section inside the main window, against the stand-in facade.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost { id: shell }

    TestCase {
        name: "DashboardPage"
        when: windowShown

        property Item appWindow: null
        property Item page: null

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            shell.start()
            appWindow = shell.showPage("qrc:/pages/AppWindow.qml")
            page = harness.find(appWindow, "DashboardPage")
            verify(page.visible)
            tabletAdapter.clearCalls()
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }


        function tile(name) {
            return harness.find(page, name)
        }

        function tileText(name, part) {
            return harness.find(tile(name), part).text
        }


        function test_counters_data() {
            return [
                { tag: "empty draft count", property: "newAdmissionDraft", value: "", tile: "draftTile", shown: "00" },
                { tag: "draft count", property: "newAdmissionDraft", value: "07", tile: "draftTile", shown: "07" },
                { tag: "empty residents", property: "residentsCount", value: "", tile: "residentTile", shown: "00" },
                { tag: "residents", property: "residentsCount", value: "12", tile: "residentTile", shown: "12" },
                { tag: "empty orders", property: "todayOrders", value: "", tile: "todayOrdersTile", shown: "00" },
                { tag: "orders", property: "todayOrders", value: "123", tile: "todayOrdersTile", shown: "123" },
                { tag: "pending orders", property: "pendingOrdersCount", value: "05", tile: "pendingOrdersTile", shown: "05" },
                { tag: "no print orders", property: "pendingPrintOrders", value: [], tile: "printQueueTile", shown: "00" },
                { tag: "3 print orders", property: "pendingPrintOrders", value: [{}, {}, {}], tile: "printQueueTile", shown: "03" },
                { tag: "12 print orders", property: "pendingPrintOrders",
                  value: [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}], tile: "printQueueTile", shown: "12" }
            ]
        }

        function test_counters(data) {
            tabletAdapter[data.property] = data.value
            compare(tileText(data.tile, "tileValue"), data.shown)
        }

        function test_every_text_of_the_page() {
            tabletAdapter.lastSyncDate = "2026-12-14 08:15:00"
            tabletAdapter.lastPrescription = "2026-12-13 17:02:11"
            tabletAdapter.lastNewAdmission = "2026-12-12 09:30:00"
            tabletAdapter.lastInternetDown = "Internet is Connected"
            tabletAdapter.dashboardInfoTitle = "Flu season"
            tabletAdapter.dashboardInfoMsg = "Vaccination round on Monday"
            tabletAdapter.broadcastMsg = "Server maintenance at 22:00"
            var texts = PageTest.visibleTexts(page)
            var expected = ["Last Device Sync Date/Time: ", "2026-12-14 08:15:00",
                            "New Admission Draft", "Resume from Viewer", "Resident", "Today's Order",
                            "Write a Prescription", "Last Prescription Written", "2026-12-13 17:02:11",
                            "Write New Admission", "Last Admission Written", "2026-12-12 09:30:00",
                            "Pending Orders", "Internet is Connected", "Flu season", "Vaccination round on Monday",
                            "Pending print orders ", "Printer queue", "Broadcast:", "Server maintenance at 22:00"]
            for (var i = 0; i < expected.length; ++i)
                verify(texts.indexOf(expected[i]) >= 0, "missing text: \"" + expected[i] + "\"")
            harness.saveScreenshot(shell.window, "dashboardpage")
        }

        function test_pending_orders_tile_follows_the_connection_data() {
            return [
                { tag: "online", down: "Internet is Connected", sub: "Internet is Connected", mini: "" },
                { tag: "offline", down: "2026-12-14 07:58:03", sub: "Internet Down since", mini: "2026-12-14 07:58:03" },
                { tag: "never connected", down: "", sub: "Internet Down since", mini: "" }
            ]
        }

        function test_pending_orders_tile_follows_the_connection(data) {
            tabletAdapter.lastInternetDown = data.down
            compare(tileText("pendingOrdersTile", "tileSubLabel"), data.sub)
            compare(tileText("pendingOrdersTile", "tileMiniLabel"), data.mini)
        }

        function test_access_rules_data() {
            return [
                { tag: "no rights listed", roles: {}, prescription: true, admission: true },
                { tag: "view only", roles: { PRESCRIPTION: "V", NEWADMISSION: "V" }, prescription: true, admission: true },
                { tag: "no prescriptions", roles: { PRESCRIPTION: "N", NEWADMISSION: "X" }, prescription: false, admission: true },
                { tag: "no admissions", roles: { PRESCRIPTION: "X", NEWADMISSION: "N" }, prescription: true, admission: false }
            ]
        }

        function test_access_rules(data) {
            tabletAdapter.accessRoles = data.roles
            var prescription = tile("prescriptionTile")
            var admission = tile("admissionTile")
            compare(prescription.enabled, data.prescription)
            compare(prescription.opacity, data.prescription ? 1.0 : 0.5)
            compare(admission.enabled, data.admission)
            compare(admission.opacity, data.admission ? 1.0 : 0.5)
            // Every other tile stays usable.
            var others = ["draftTile", "residentTile", "todayOrdersTile", "pendingOrdersTile", "printQueueTile"]
            for (var i = 0; i < others.length; ++i)
                verify(tile(others[i]).enabled, others[i])

            Pen.tap(prescription)
            compare(appWindow.listCurrentIndex, data.prescription ? 1 : 0)
            appWindow.showSection(0)
            Pen.tap(admission)
            compare(tabletAdapter.callCount("addNewAdmissionPage"), data.admission ? 1 : 0)
        }

        function test_tile_taps_data() {
            return [
                { tag: "draft", tile: "draftTile", section: 0 },
                { tag: "resident", tile: "residentTile", section: 1 },
                { tag: "today's orders", tile: "todayOrdersTile", section: 2 },
                { tag: "write a prescription", tile: "prescriptionTile", section: 1 }
            ]
        }

        function test_tile_taps(data) {
            appWindow.redirectToResidentDetailPage = "P-0042"
            Pen.tap(tile(data.tile))
            compare(PageTest.pageCalls(tabletAdapter)[0], "interruptIdle")
            compare(appWindow.listCurrentIndex, data.section)
            // The resident section opens on its list, never on a resident opened before.
            compare(appWindow.redirectToResidentDetailPage, data.section === 1 ? "" : "P-0042")
        }

        function test_new_admission_tile_opens_a_new_book() {
            tabletAdapter.accessRoles = { NEWADMISSION: "X" }
            Pen.tap(tile("admissionTile"))
            compare(PageTest.pageCalls(tabletAdapter), ["interruptIdle", "addNewAdmissionPage", "admissionBookNavigate"])
            compare(tabletAdapter.callArgs("addNewAdmissionPage"), [1])
            compare(tabletAdapter.callArgs("admissionBookNavigate"), [0, 0, true])
            verify(shell.window.loadingIndicatorVisible)
            compare(shell.windowProperties.enableNewAdmissionEdit, true)
        }

        function test_sub_view_loader_data() {
            return [
                { tag: "pending orders", tile: "pendingOrdersTile", url: "qrc:/pages/PendingOrdersPage.qml", idle: 0 },
                { tag: "printer queue", tile: "printQueueTile", url: "qrc:/pages/PrinterQueuePage.qml", idle: 1 }
            ]
        }

        function test_sub_view_loader(data) {
            var loader = harness.find(page, "dashboardSubViewLoader")
            var residentTile = tile("residentTile")
            var content = harness.find(page, "dashboardContent")
            shell.window.loadingIndicatorVisible = true
            Pen.tap(tile(data.tile))
            compare(loader.source.toString(), data.url)
            verify(loader.visible)
            verify(loader.item !== null)
            compare(tabletAdapter.callCount("interruptIdle"), data.idle)
            verify(!shell.window.loadingIndicatorVisible)
            // The dashboard's own content is hidden and takes no tap.
            verify(!content.visible)
            Pen.tap(residentTile)
            mouseClick(page, 300, 400)
            compare(appWindow.listCurrentIndex, 0)

            // A sub-view closes itself by emptying the loader.
            loader.source = ""
            verify(!loader.visible)
            verify(content.visible)
            Pen.tap(residentTile)
            compare(appWindow.listCurrentIndex, 1)
        }

        function test_refresh() {
            Pen.tap(harness.find(page, "dashboardRefresh"))
            compare(PageTest.pageCalls(tabletAdapter), ["interruptIdle", "onDashboardRefreshClicked"])
            verify(shell.window.loadingIndicatorVisible)
        }

        function test_device_health_reply_data() {
            return [
                { tag: "answered", api: true, server: true, priority: 4, apiType: "UPDATE_DEVICE_HEALTH", message: false, indicator: false },
                { tag: "unreachable, asked by the user", api: false, server: false, priority: 4, apiType: "UPDATE_DEVICE_HEALTH", message: true, indicator: false },
                { tag: "refused, asked by the user", api: true, server: false, priority: 4, apiType: "UPDATE_DEVICE_HEALTH", message: true, indicator: false },
                { tag: "refused, periodic report", api: true, server: false, priority: 0, apiType: "UPDATE_DEVICE_HEALTH", message: false, indicator: false },
                { tag: "unreachable, sync follow-up", api: false, server: false, priority: 3, apiType: "UPDATE_DEVICE_HEALTH", message: false, indicator: false },
                { tag: "another reply", api: false, server: false, priority: 4, apiType: "DASHBOARD", message: false, indicator: true }
            ]
        }

        function test_device_health_reply(data) {
            Pen.tap(harness.find(page, "dashboardRefresh"))
            tabletAdapter.apiResponseReceived(data.api, data.server, data.apiType, data.priority, "Device not registered")
            compare(shell.window.loadingIndicatorVisible, data.indicator)
            var bubble = harness.find(shell.window, "notificationBubble")
            compare(bubble.visible, data.message)
            if (data.message) {
                compare(harness.find(bubble, "bubbleBody").text, "Device not registered")
                verify(shell.windowProperties.singleButton)
                verify(shell.windowProperties.centerMiddle)
            }
        }

        function test_device_health_reply_ignored_while_hidden() {
            appWindow.showSection(4)
            shell.window.loadingIndicatorVisible = true
            tabletAdapter.apiResponseReceived(false, false, "UPDATE_DEVICE_HEALTH", 4, "Device not registered")
            verify(shell.window.loadingIndicatorVisible)
            verify(!harness.find(shell.window, "notificationBubble").visible)
        }

        // Server texts are shown as they are, each in its own plain text item.
        function test_server_texts_are_plain() {
            var markup = "<b>Fire drill</b> & <a href=\"x\">link</a>"
            tabletAdapter.broadcastMsg = markup
            tabletAdapter.dashboardInfoTitle = markup
            tabletAdapter.dashboardInfoMsg = markup
            tabletAdapter.lastSyncDate = markup
            var names = ["broadcastMsg", "dashboardInfoTitle", "dashboardInfoMsg", "lastSyncDate"]
            for (var i = 0; i < names.length; ++i) {
                var text = harness.find(page, names[i])
                compare(text.text, markup, names[i])
                compare(text.textFormat, Text.PlainText, names[i])
            }
            verify(PageTest.visibleTexts(page).indexOf("Broadcast:") >= 0)
        }

        function test_broadcast_hidden_without_message() {
            var row = harness.find(page, "broadcastRow")
            verify(!row.visible)
            tabletAdapter.broadcastMsg = "Water off in wing B"
            verify(row.visible)
            tabletAdapter.broadcastMsg = ""
            verify(!row.visible)
        }
    }
}
