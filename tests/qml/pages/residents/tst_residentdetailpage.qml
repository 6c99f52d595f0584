import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import DevicePageFiles 1.0
import "residents.js" as Rows
import "../pagetest.js" as PageTest

// The resident detail page inside the resident section: the details card, the order grid,
// opening order pages and "Write Prescription", against the stand-in facade.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "ResidentDetailPage"
        when: windowShown

        property Item appWindow: null
        property Item listPage: null
        property Item page: null

        function find(name) {
            return harness.find(page, name)
        }

        function patient(overrides) {
            var info = { patientName: "Brown, Ann", patientSex: "1", patientDateOB: "31/12/1950", patientODB: "H-77",
                         patientHeight: "160 cm", patientWeight: "61 kg", patientRoomNum: "12", patientBedNum: "B",
                         patientCrclData: "45 , 03/07/2020", patientUnitName: "North" }
            for (var key in overrides)
                info[key] = overrides[key]
            return info
        }

        // Opens resident P01 with the given details and orders.
        function openResident(info, orders) {
            tabletAdapter.patientInfoObj = info
            tabletAdapter.patientOrders = orders
            tabletAdapter.setAnswer("getPatientDetails_api", true)
            Pen.tap(harness.find(harness.find(listPage, "residentGrid"), "residentCard0"))
            tabletAdapter.patientDeatilsReady()
            harness.settle(page)
            tabletAdapter.clearCalls()
        }

        function tile(i) {
            return harness.find(find("ordersGrid"), "orderTile" + i)
        }

        // One shell serves every function: each returns it to its start state as it ends.
        function initTestCase() {
            // The form image of the orders' pages (Rows.serverOrder) has been downloaded; no
            // function changes it.
            verify(PageImages.writePage(harness.dataDir + "forms/Prescription/V1.png", 1))
            shell.start()
        }

        function cleanupTestCase() {
            shell.stop()
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            tabletAdapter.setModelRows("residentModel", Rows.residents(3))
            tabletAdapter.residentlistReady()
            appWindow = shell.page
            appWindow.navigate(1)
            listPage = harness.find(appWindow, "residentList_page")
            page = harness.find(listPage, "residentDetailPage")
            harness.settle(listPage)
        }

        function cleanup() {
            shell.reset()
            compare(Rows.warningsBesideEditorImages(harness.takeQmlWarnings()), [])
        }

        function test_details_card_data() {
            return [
                { tag: "female", info: {}, age: "75", line: "(Female, 75 Years)" },
                { tag: "male", info: { patientSex: "0" }, age: "75", line: "(Male, 75 Years)" },
                { tag: "sex unknown", info: { patientSex: "" }, age: "75", line: "(N/A, 75 Years)" },
                { tag: "sex out of range", info: { patientSex: "7" }, age: "75", line: "(N/A, 75 Years)" },
                { tag: "no birth date", info: { patientDateOB: "" }, age: "", line: "(Female, N/A Years)" },
                { tag: "unreadable birth date", info: { patientDateOB: "1950-12-31" }, age: "N/A", line: "(Female, N/A Years)" }
            ]
        }

        function test_details_card(data) {
            tabletAdapter.setAnswer("getResidentAge", function(born) { return born === "31/12/1950" ? "75" : "N/A" })
            openResident(patient(data.info), [])
            compare(find("detailSexAge").text, data.line)
        }

        function test_missing_values_read_NA() {
            openResident({ patientName: "Brown, Ann" }, [])
            var card = find("prescriptionDetailsCard")
            var texts = PageTest.visibleTexts(card)
            compare(texts.filter(function(t) { return t === "N/A" }).length, 9)
            compare(find("detailDateOfBirth").bodyText, "N/A")
            compare(harness.find(find("allergyColumn"), "allergyText").text, "N/A")
        }

        function test_card_values_and_plain_text() {
            tabletAdapter.allergyList = ["<b>Penicillin</b>", "Latex"]
            openResident(patient({ patientName: "<i>Brown</i>, Ann" }), [])
            compare(find("detailName").text, "<i>Brown</i>, Ann")
            compare(find("detailName").textFormat, Text.PlainText)
            compare(find("detailDateOfBirth").bodyText, "12/31/1950")
            compare(find("detailCrCl").bodyText, "45 , 03/07/2020")
            compare(find("detailUnit").bodyText, "North")
            compare(find("detailRoom").bodyText, "12")
            var allergy = harness.find(find("allergyColumn"), "allergyText")
            compare(allergy.text, "<b>Penicillin</b>")
            compare(allergy.textFormat, Text.PlainText)
        }

        function test_refresh_of_the_card() {
            tabletAdapter.accessRoles = { RESIDTLREF: "X" }
            openResident(patient({}), [])
            Pen.tap(find("detailRefreshIcon"))
            compare(tabletAdapter.callArgs("onResidentCardRefreshClicked"), ["P01"])
            verify(shell.window.loadingIndicatorVisible)
            tabletAdapter.apiResponseReceived(true, true, "PATIENT_DETAILS", 4, "")
            verify(!shell.window.loadingIndicatorVisible)
        }

        function test_no_orders() {
            openResident(patient({}), [])
            var texts = PageTest.visibleTexts(find("noOrdersView"))
            compare(texts, ["No Orders Available", "Click on \"Add New Drug\" to add new orders."])
            verify(!find("ordersGrid").visible)
        }

        function test_seven_orders_page_by_six() {
            openResident(patient({}), Rows.orders(7))
            var grid = find("ordersGrid")
            var right = harness.find(grid, "gridRightArrow")
            verify(right.visible)
            verify(right.enabled)
            Pen.tap(right)
            harness.settle(page)
            compare(grid.firstIndex, 6)
            verify(!right.enabled)
            verify(harness.find(grid, "gridLeftArrow").enabled)
            var shown = tile(6).mapToItem(grid, 0, 0)
            verify(shown.y >= 0 && shown.y < grid.height)
        }

        function test_six_orders_have_no_arrows() {
            openResident(patient({}), Rows.orders(6))
            verify(!harness.find(find("ordersGrid"), "gridRightArrow").visible)
            verify(!harness.find(find("ordersGrid"), "gridLeftArrow").visible)
        }

        function test_archived_order_first_with_its_cloud() {
            var orders = [Rows.archivedOrder(9)].concat(Rows.orders(2))
            openResident(patient({}), orders)
            compare(harness.find(tile(0), "tileCloud").source, "qrc:/Resources/icons/cloud_deactive.png")
            compare(harness.find(tile(1), "tileCloud").source, "qrc:/Resources/icons/cloud_active.png")
            compare(harness.find(tile(0), "tileDate").text, "03/01/2026")
            compare(harness.find(tile(0), "tilePageAddress").text, "A-9")
        }

        function test_opening_an_order_data() {
            return [
                { tag: "synced", order: Rows.serverOrder(1), call: "onSyncPrescriptionViewed", sync: true,
                  args: ["P01", "PI1", "file:///" + harness.dataDir + "forms/Prescription/V1.png"] },
                { tag: "archived", order: Rows.archivedOrder(1), call: "onUnsyncPrescriptionViewed", sync: false,
                  args: ["PI1", "/data/prescriptionOrders/PI1.sbin"] }
            ]
        }

        function test_opening_an_order(data) {
            tabletAdapter.accessRoles = { PRESCRIPTION: "X" }
            openResident(patient({}), [Rows.serverOrder(5), data.order])
            Pen.tap(tile(1))
            compare(tabletAdapter.callArgs(data.call), data.args)
            compare(tabletAdapter.callArgs("setDirectToViewerPrescriptionEditor"), [false])
            var w = shell.windowProperties
            verify(w.prescriptionOpenFromResident)
            verify(w.enablePrescriptionEdit)
            compare(w.selectedPrescriptionIndex, 1)
            compare(w.selectedPageAddress, "A-1")
            compare(w.selectedPageInfoCode, "PI1")
            compare(w.selectedPaperTypeVersionCode, "V1")
            compare(w.prescriptionInSync, data.sync)
            compare(w.selectedPageCrclData, "45 , 03/07/2020")
            verify(shell.window.loadingIndicatorVisible)
            verify(shell.window.blockingAreaEnabled)
            // The rendered page opens the editor with the resident's page count.
            if (data.sync)
                tabletAdapter.renderedImageReady("")
            else
                tabletAdapter.prescriptionRendered(false)
            var editor = harness.find(shell.window, "prescriptionEditor")
            verify(editor.visible)
            compare(editor.totalPrescriptions, 2)
            verify(!editor.modelTypeBinder)
            verify(!shell.window.loadingIndicatorVisible)
            verify(!listPage.visible)
        }

        function test_orders_without_their_key_stay_inert_data() {
            var server = Rows.serverOrder(1)
            server.page_info_code = ""
            var archived = Rows.archivedOrder(1)
            delete archived.vdfFile
            return [
                { tag: "server page without page info code", order: server },
                { tag: "archived page without ink file", order: archived }
            ]
        }

        function test_orders_without_their_key_stay_inert(data) {
            openResident(patient({}), [data.order])
            Pen.tap(tile(0))
            compare(tabletAdapter.callCount("onSyncPrescriptionViewed") + tabletAdapter.callCount("onUnsyncPrescriptionViewed"), 0)
            verify(!shell.window.blockingAreaEnabled)
        }

        function test_archived_page_the_server_never_knew() {
            var order = Rows.archivedOrder(1)
            order.page_info_code = ""
            order.page_address = ""
            order.pageAddress = "NEW-1"
            openResident(patient({}), [order])
            compare(harness.find(tile(0), "tilePageAddress").text, "NEW-1")
            Pen.tap(tile(0))
            compare(tabletAdapter.callArgs("onUnsyncPrescriptionViewed"), ["", "/data/prescriptionOrders/PI1.sbin"])
            compare(shell.windowProperties.selectedPageAddress, "NEW-1")
            compare(shell.windowProperties.selectedPageInfoCode, "")
        }

        function test_refused_open_releases_the_page() {
            openResident(patient({}), Rows.orders(2))
            Pen.tap(tile(0))
            verify(shell.window.blockingAreaEnabled)
            tabletAdapter.prescriptionOpenRefused("Order page <b>unusable</b>")
            verify(!shell.window.loadingIndicatorVisible)
            verify(harness.find(shell.window, "notificationBubble").visible)
            compare(shell.windowProperties.text, "Order page <b>unusable</b>")
            shell.windowProperties.answerBubble(true) // "Close"
            verify(!shell.window.blockingAreaEnabled)
            tabletAdapter.renderedImageReady("")
            verify(!harness.find(shell.window, "prescriptionEditor").visible)
        }

        function test_refusal_of_another_pages_open_changes_nothing() {
            openResident(patient({}), Rows.orders(2))
            tabletAdapter.prescriptionOpenRefused("Order page unusable")
            verify(!harness.find(shell.window, "notificationBubble").visible)
        }

        function test_render_without_an_open_from_this_page_changes_nothing() {
            openResident(patient({}), Rows.orders(2))
            tabletAdapter.renderedImageReady("")
            tabletAdapter.prescriptionRendered(false)
            verify(!harness.find(shell.window, "prescriptionEditor").visible)
        }

        function test_write_prescription_data() {
            return [
                { tag: "no orders", orders: 0, opened: 0 },
                { tag: "with orders", orders: 3, opened: 1 }
            ]
        }

        function test_write_prescription(data) {
            tabletAdapter.accessRoles = { PRESCRIPWRITE: "X" }
            openResident(patient({}), Rows.orders(data.orders))
            Pen.tap(find("writePrescriptionButton"))
            compare(tabletAdapter.callCount("onSyncPrescriptionViewed"), data.opened)
            if (data.opened)
                compare(tabletAdapter.callArgs("onSyncPrescriptionViewed")[1], "PI1") // the most recent page
            verify(page.lastUserClickIsNewPrescription)
        }

        function test_write_prescription_needs_the_right() {
            tabletAdapter.accessRoles = { PRESCRIPWRITE: "V" }
            openResident(patient({}), Rows.orders(2))
            Pen.tap(find("writePrescriptionButton"))
            compare(tabletAdapter.callCount("onSyncPrescriptionViewed"), 0)
            verify(!page.lastUserClickIsNewPrescription)
        }

        // The editor's arrows, with the resident's page open in it, open the page before or after
        // it in the resident's grid, and the editor shows that page once it is rendered.
        function test_editor_arrows_open_the_neighbour_page_data() {
            return [
                { tag: "previous", button: "previousButton", index: 0, code: "PI1" },
                { tag: "next", button: "nextButton", index: 2, code: "PI3" }
            ]
        }

        function test_editor_arrows_open_the_neighbour_page(data) {
            tabletAdapter.accessRoles = { PRESCRIPTION: "X" }
            openResident(patient({}), Rows.orders(3))
            Pen.tap(tile(1))
            tabletAdapter.renderedImageReady("")
            var editor = harness.find(shell.window, "prescriptionEditor")
            verify(editor.visible)
            verify(!page.visible)
            tabletAdapter.clearCalls()
            mouseClick(harness.find(editor, data.button))
            compare(tabletAdapter.callCount("discardCurrectPrescriptionOrder"), 1)
            compare(tabletAdapter.callArgs("onSyncPrescriptionViewed"),
                    ["P01", data.code, "file:///" + harness.dataDir + "forms/Prescription/V1.png"])
            compare(shell.windowProperties.selectedPrescriptionIndex, data.index)
            compare(shell.windowProperties.selectedPageInfoCode, data.code)
            tabletAdapter.renderedImageReady("")
            verify(editor.visible)
            compare(editor.totalPrescriptions, 3)
            verify(!shell.window.loadingIndicatorVisible)
        }

        // A page asked for by the editor's arrow that the server cannot give is reported, and
        // nothing waits for it any longer.
        function test_editor_arrow_to_a_page_that_fails() {
            tabletAdapter.accessRoles = { PRESCRIPTION: "X" }
            openResident(patient({}), Rows.orders(3))
            Pen.tap(tile(1))
            tabletAdapter.renderedImageReady("")
            var editor = harness.find(shell.window, "prescriptionEditor")
            verify(editor.visible)
            mouseClick(harness.find(editor, "nextButton"))
            verify(shell.window.loadingIndicatorVisible)
            tabletAdapter.apiResponseReceived(true, false, "PATIENT_ORDER_DETAILS_PRESCRIPTION", 4, "Page not found")
            verify(!shell.window.loadingIndicatorVisible)
            var bubble = harness.find(shell.window, "notificationBubble")
            verify(bubble.visible)
            compare(bubble.notificationBody, "Page not found")
            verify(!listPage.awaitingEditor)
        }

        function test_failed_page_details_data() {
            return [
                { tag: "tile tapped: the server's message", write: false, notice: true },
                { tag: "write prescription: a blank page instead", write: true, notice: false }
            ]
        }

        function test_failed_page_details(data) {
            tabletAdapter.accessRoles = { PRESCRIPWRITE: "X" }
            openResident(patient({}), Rows.orders(2))
            Pen.tap(data.write ? find("writePrescriptionButton") : tile(0))
            tabletAdapter.apiResponseReceived(true, false, "PATIENT_ORDER_DETAILS_PRESCRIPTION", 4, "Page not found")
            compare(harness.find(shell.window, "notificationBubble").visible, data.notice)
            verify(!page.lastUserClickIsNewPrescription)
            verify(!shell.window.loadingIndicatorVisible)
            // A late rendering no longer opens the failed page; "write prescription" has opened a
            // blank page in its place.
            tabletAdapter.renderedImageReady("")
            var editor = harness.find(shell.window, "prescriptionEditor")
            compare(editor.visible, data.write)
            if (data.write)
                verify(editor.isNewPrescription)
        }

        function test_downloaded_image_reloads_its_tile() {
            var orders = Rows.orders(2)
            orders[0].imagePath = "Prescription/V2.png" // not downloaded yet
            openResident(patient({}), orders)
            var image = harness.find(tile(0), "tilePageImage")
            tryCompare(image, "status", Image.Error)
            compare(harness.takeQmlWarnings().length, 1) // the missing file
            verify(harness.find(tile(0), "tileLoadingImage").visible)
            compare(String(tile(0).color), "#ffffff")
            verify(PageImages.writePage(harness.dataDir + "forms/Prescription/V2.png", 1))
            tabletAdapter.fileDownloaded(harness.dataDir + "forms/Prescription/V2.png", "PI2") // another page
            compare(image.status, Image.Error)
            compare(harness.takeQmlWarnings().length, 0)
            tabletAdapter.fileDownloaded(harness.dataDir + "forms/Prescription/V2.png", "PI1")
            tryCompare(image, "status", Image.Ready)
            verify(!harness.find(tile(0), "tileLoadingImage").visible)
            compare(String(tile(0).color), "#d3d3d3")
        }

        function test_tile_decodes_its_form_at_the_tile_size_data() {
            return [ { tag: "downloaded before", reload: false },
                     { tag: "reloaded after its download", reload: true } ]
        }

        // The forms are whole pages (1404 x 1872); a tile holds its form decoded at the size it
        // shows it, never the full page, also when it loads it again after its download.
        function test_tile_decodes_its_form_at_the_tile_size(data) {
            var orders = Rows.orders(2)
            if (data.reload)
                orders[0].imagePath = "Prescription/V3.png" // not downloaded yet
            openResident(patient({}), orders)
            var image = harness.find(tile(0), "tilePageImage")
            if (data.reload) {
                tryCompare(image, "status", Image.Error)
                compare(harness.takeQmlWarnings().length, 1) // the missing file
                verify(PageImages.writePage(harness.dataDir + "forms/Prescription/V3.png", 2))
                tabletAdapter.fileDownloaded(harness.dataDir + "forms/Prescription/V3.png", "PI1")
            }
            tryCompare(image, "status", Image.Ready)
            verify(image.width > 0 && image.width < 1404 && image.height < 1872)
            // Scaled to fit the tile with the page's proportions: about the tile's pixels, where
            // the full page has 25 times as many.
            verify(image.implicitWidth > 0 && image.implicitHeight > 0)
            verify(image.implicitWidth * image.implicitHeight <= 1.5 * image.width * image.height,
                   "decoded at " + image.implicitWidth + " x " + image.implicitHeight + " for a tile of "
                   + image.width + " x " + image.height)
        }

        function test_screenshot() {
            tabletAdapter.allergyList = ["Penicillin", "Latex", "Sulfa drugs"]
            tabletAdapter.setAnswer("getResidentAge", "75")
            openResident(patient({}), [Rows.archivedOrder(9)].concat(Rows.orders(7)))
            harness.saveScreenshot(shell.window, "residentdetailpage")
        }
    }
}
