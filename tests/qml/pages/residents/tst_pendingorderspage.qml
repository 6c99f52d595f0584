import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "residents.js" as Rows
import "../pagetest.js" as PageTest

// The pending-orders page, hosted as the dashboard hosts it, over the real viewer model and
// proxy: tabs, counts, the empty view, search, and the filters it hands back.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "PendingOrdersPage"
        when: windowShown

        property Item host: null
        property Item page: null

        function find(name) {
            return harness.find(page, name)
        }

        // The viewer rows: synced server pages, waiting prescription pages, waiting admission pages.
        function rows(prescriptions, admissionPages) {
            var list = [Rows.prescriptionRow(1, {}), Rows.admissionRow(1, 1, { sync: true })]
            for (var i = 0; i < prescriptions; ++i)
                list.push(Rows.prescriptionRow(20 + i, { sync: false }))
            for (var p = 1; p <= admissionPages; ++p)
                list.push(Rows.admissionRow(7, p, {}))
            return list
        }

        function open(prescriptions, admissionPages, books) {
            tabletAdapter.setModelRows("binderViewerModel", rows(prescriptions, admissionPages))
            tabletAdapter.pendingPrescriptionCount = prescriptions
            tabletAdapter.pendingAdmissionCount = books
            page = host.open("qrc:/pages/PendingOrdersPage.qml")
            harness.settle(page)
        }

        function tileCount() {
            return find("pendingGrid").count
        }

        // One shell serves every function: each returns it to its start state as it ends.
        function initTestCase() {
            shell.start()
        }

        function cleanupTestCase() {
            shell.stop()
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            host = shell.showPage(Qt.resolvedUrl("../device/data/DashboardHost.qml"))
        }

        function cleanup() {
            shell.reset()
            compare(harness.takeQmlWarnings(), [])
        }

        function test_only_prescriptions_waiting() {
            open(2, 0, 0)
            compare(find("admissionTabTitle").text, "New Admission (0)")
            compare(find("prescriptionTabTitle").text, "Prescription (2)")
            compare(PageTest.visibleTexts(find("pendingEmptyView")), ["Wow!", "All Orders are synced already"])
            verify(!find("pendingRefreshIcon").enabled)
            Pen.tap(find("prescriptionTab"))
            harness.settle(page)
            compare(tileCount(), 2)
            verify(!find("pendingEmptyView").visible)
            compare(harness.find(find("pendingCounters"), "gridTotal").text, "2")
        }

        function test_three_page_book_counts_one() {
            open(0, 3, 1)
            compare(find("admissionTabTitle").text, "New Admission (1)")
            compare(tileCount(), 3)
            compare(harness.find(find("pendingCounters"), "gridTotal").text, "1")
            compare(harness.find(find("pendingCounters"), "gridPage").text, "1/1")
            var tile = harness.find(find("pendingGrid"), "pendingTile0")
            verify(harness.find(tile, "pendingAdmissionTile").visible)
            verify(!harness.find(tile, "pendingPrescriptionTile").visible)
        }

        function test_admission_tile() {
            var row = Rows.admissionRow(7, 3, { draft: true, dateTime: "" })
            tabletAdapter.setModelRows("binderViewerModel", [row])
            page = host.open("qrc:/pages/PendingOrdersPage.qml")
            harness.settle(page)
            var tile = harness.find(harness.find(find("pendingGrid"), "pendingTile0"), "pendingAdmissionTile")
            compare(harness.find(tile, "admissionValue0").text, "3")
            compare(harness.find(tile, "admissionValue1").text, "N/A")
            compare(harness.find(tile, "admissionValue2").text, "BK7")
            compare(harness.find(tile, "admissionStatus").source, "qrc:/Resources/icons/draft.png")
            compare(harness.find(tile, "admissionCloud").source, "qrc:/Resources/icons/cloud_deactive.png")
            var texts = PageTest.visibleTexts(tile)
            compare(texts.slice(0, 2), ["Page No.\n", "3"])
        }

        function test_prescription_tile_status_from_status_alone() {
            open(1, 0, 0)
            Pen.tap(find("prescriptionTab"))
            harness.settle(page)
            var tile = harness.find(harness.find(find("pendingGrid"), "pendingTile0"), "pendingPrescriptionTile")
            compare(PageTest.visibleTexts(tile).slice(0, 2), ["Patient Name", "Resident 20"])
            compare(harness.find(tile, "tileStatus").source, "qrc:/Resources/icons/inprosess.png")
            compare(harness.find(tile, "tileCloud").source, "qrc:/Resources/icons/cloud_deactive.png")
        }

        function test_opening_filters_fresh_rows() {
            open(1, 1, 1)
            var names = PageTest.pageCalls(tabletAdapter)
            verify(names.indexOf("prepareBinderViewer") >= 0)
            compare(tabletAdapter.callArgs("viewerShowDesyncedOnly"), [true])
            compare(tabletAdapter.callArgs("viewerShowOrdersPreference"), ["ADMISSION"])
        }

        function test_tab_switch_clears_the_search() {
            open(2, 2, 1)
            find("pendingSearchField").text = "BK7"
            compare(tabletAdapter.callArgs("viewerSearchEventHandler"), ["BK7"])
            compare(find("pendingSearchField").label, "Search by Book No.")
            Pen.tap(find("prescriptionTab"))
            compare(find("pendingSearchField").text, "")
            compare(find("pendingSearchField").label, "Search by Name")
            compare(tabletAdapter.callArgs("viewerShowOrdersPreference"), ["PRESCRIPTION"])
            harness.settle(page)
            compare(tileCount(), 2)
        }

        function test_category_reapplied_after_a_section_switch() {
            open(2, 3, 1)
            Pen.tap(find("prescriptionTab"))
            tabletAdapter.clearCalls()
            host.visible = false // another section of the main window
            compare(tabletAdapter.callArgs("viewerShowDesyncedOnly"), [false])
            compare(tabletAdapter.callArgs("viewerShowOrdersPreference"), [""])
            tabletAdapter.clearCalls()
            host.visible = true
            compare(tabletAdapter.callArgs("viewerShowDesyncedOnly"), [true])
            compare(tabletAdapter.callArgs("viewerShowOrdersPreference"), ["PRESCRIPTION"])
            harness.settle(page)
            compare(tileCount(), 2) // not the synced orders, not the admission pages
        }

        function test_search_survives_a_section_switch() {
            open(2, 0, 0)
            Pen.tap(find("prescriptionTab"))
            find("pendingSearchField").text = "Resident 21"
            host.visible = false
            tabletAdapter.clearCalls()
            host.visible = true
            compare(tabletAdapter.callArgs("viewerSearchEventHandler"), ["Resident 21"])
            harness.settle(page)
            compare(tileCount(), 1)
        }

        function test_refresh_rebuilds_the_rows() {
            open(1, 0, 0)
            Pen.tap(find("prescriptionTab"))
            tabletAdapter.clearCalls()
            Pen.tap(find("pendingRefreshIcon"))
            compare(tabletAdapter.callCount("prepareBinderViewer"), 1)
            compare(tabletAdapter.callArgs("viewerShowOrdersPreference"), ["PRESCRIPTION"])
        }

        function test_counts_follow_the_facade() {
            open(1, 0, 0)
            tabletAdapter.pendingAdmissionCount = 4
            compare(find("admissionTabTitle").text, "New Admission (4)")
        }

        function test_back_arrow_hands_the_proxy_back() {
            open(1, 1, 1)
            tabletAdapter.clearCalls()
            Pen.tap(find("pendingBackIcon"))
            compare(tabletAdapter.callArgs("viewerShowDesyncedOnly"), [false])
            compare(tabletAdapter.callArgs("viewerShowOrdersPreference"), [""])
            verify(!host.subViewShown)
            compare(host.subView, null)
            compare(tabletAdapter.binderViewerProxyModel.rowCount(), 4) // every row again
        }

        function test_screenshots() {
            open(13, 3, 1)
            harness.saveScreenshot(shell.window, "pendingorders-admission")
            Pen.tap(find("prescriptionTab"))
            harness.settle(page)
            harness.saveScreenshot(shell.window, "pendingorders-prescription")
        }
    }
}
