import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "residents.js" as Rows
import "../pagetest.js" as PageTest

// The "Binder" section with its order viewer against the stand-in facade and the real viewer
// model and proxy: date ranges, tiles, the legend, opening orders, the reset on leaving.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "BinderPage"
        when: windowShown

        property Item appWindow: null
        property Item viewer: null

        function find(name) {
            return harness.find(viewer, name)
        }

        function tile(i) {
            return harness.find(find("binderGrid"), "binderTile" + i)
        }

        function notice() {
            return find("binderNotice")
        }

        function showRows(rows) {
            tabletAdapter.setModelRows("binderViewerModel", rows)
            appWindow.navigate(2)
            harness.settle(viewer)
            tabletAdapter.clearCalls()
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
            tabletAdapter.units = ["North", "South"]
            tabletAdapter.residentlistReady()
            appWindow = shell.page
            viewer = harness.find(appWindow, "binderForViewer")
        }

        function cleanup() {
            shell.reset()
            compare(Rows.warningsBesideEditorImages(harness.takeQmlWarnings()), [])
        }

        function test_view_starts_with_every_order() {
            compare(tabletAdapter.callArgs("viewerShowOrdersPreference"), [""])
            compare(tabletAdapter.callArgs("viewerShowDesyncedOnly"), [false])
            compare(tabletAdapter.callCount("viewerSearch"), 0) // no search before the user comes
        }

        function test_date_ranges_data() {
            // The facade takes ranges of at most five days in order (its own rule).
            var accept = function(from, to) {
                if (from === "" && to === "")
                    return true
                var days = (new Date(to) - new Date(from)) / 86400000
                return days >= 0 && days <= 5
            }
            return [
                { tag: "no dates", from: "", to: "", answer: accept, searched: false,
                  notice: "Please select start and end date to search the data", stored: ["2026-02-01", "2026-02-03"], applied: false },
                { tag: "start only", from: "03/01/2026", to: "", answer: accept, searched: false,
                  notice: "Please select start and end date to search the data", stored: ["2026-02-01", "2026-02-03"], applied: false },
                { tag: "five days", from: "03/01/2026", to: "03/06/2026", answer: accept, searched: true,
                  notice: "", stored: ["2026-03-01", "2026-03-06"], applied: true },
                { tag: "six days", from: "03/01/2026", to: "03/07/2026", answer: accept, searched: true,
                  notice: "Please select any 5 days interval only.", stored: ["2026-02-01", "2026-02-03"], applied: false },
                { tag: "reversed", from: "03/06/2026", to: "03/01/2026", answer: accept, searched: true,
                  notice: "Please select any 5 days interval only.", stored: ["2026-02-01", "2026-02-03"], applied: false }
            ]
        }

        function test_date_ranges(data) {
            tabletAdapter.setAnswer("viewerSearch", data.answer)
            showRows(Rows.residents(0))
            // A range accepted before.
            tabletAdapter.binderFromDate = "2026-02-01"
            tabletAdapter.binderToDate = "2026-02-03"
            viewer.fromDate = data.from
            viewer.toDate = data.to
            Pen.tap(find("dateSearchIcon"))
            compare(tabletAdapter.callCount("viewerSearch"), data.searched ? 1 : 0)
            if (data.searched)
                compare(tabletAdapter.callArgs("viewerSearch"), [Rows.isoOf(data.from), Rows.isoOf(data.to), 4])
            compare(notice().visible, data.notice !== "")
            if (data.notice !== "")
                compare(notice().popupBody, data.notice)
            compare([tabletAdapter.binderFromDate, tabletAdapter.binderToDate], data.stored)
            compare(viewer.filteredInfo, data.applied)
            compare(find("dateSearchIcon").source, data.applied ? "qrc:/Resources/icons/search_clearldpi.png"
                                                                 : "qrc:/Resources/icons/search.svg")
            compare(shell.window.loadingIndicatorVisible, data.applied)
            // The refresh searches the range in force, also after a refused one.
            tabletAdapter.accessRoles = { BINDERPRESCRIP: "X" }
            notice().visible = false
            tabletAdapter.clearCalls()
            Pen.tap(find("binderRefreshIcon"))
            compare(tabletAdapter.callArgs("viewerSearch"), data.stored.concat([4]))
        }

        function test_clear_icon_and_changed_dates() {
            tabletAdapter.setAnswer("viewerSearch", true)
            showRows(Rows.residents(0))
            viewer.fromDate = "03/01/2026"
            viewer.toDate = "03/03/2026"
            Pen.tap(find("dateSearchIcon"))
            verify(viewer.filteredInfo)
            viewer.toDate = "03/04/2026"
            verify(!viewer.filteredInfo)
            compare(find("dateSearchIcon").source, "qrc:/Resources/icons/search.svg")
            Pen.tap(find("dateSearchIcon"))
            verify(viewer.filteredInfo)
            tabletAdapter.clearCalls()
            Pen.tap(find("dateSearchIcon")) // clear: back to the default range
            compare(tabletAdapter.callArgs("viewerSearch"), ["", "", 4])
            compare(find("fromDateText").text, "Select from Date")
            compare(find("toDateText").text, "Select to Date")
            verify(!viewer.filteredInfo)
        }

        function test_calendar_writes_the_box_that_opened_it() {
            showRows(Rows.residents(0))
            Pen.tap(find("toDateBox"))
            var calendar = find("binderCalendar")
            verify(calendar.visible)
            verify(!calendar.enableFutureDates)
            calendar.clicked(new Date(2026, 2, 4))
            verify(!calendar.visible)
            compare(find("toDateText").text, "03/04/2026")
            compare(find("fromDateText").text, "Select from Date")
            Pen.tap(find("toDateBox"))
            compare(calendar.selectedDate.getDate(), 4) // shows the box's date
        }

        function test_tiles_data() {
            return [
                { tag: "synced prescription", row: Rows.prescriptionRow(1, {}), texts: ["Patient Name", "Resident 1"],
                  cloud: "cloud_active", status: "inprosess" },
                { tag: "printed", row: Rows.prescriptionRow(1, { status: "1" }), texts: ["Patient Name", "Resident 1"],
                  cloud: "cloud_active", status: "printer" },
                { tag: "signature only", row: Rows.prescriptionRow(1, { status: "2" }), texts: ["Patient Name", "Resident 1"],
                  cloud: "cloud_active", status: "target_area" },
                { tag: "faxed", row: Rows.prescriptionRow(1, { status: "11" }), texts: ["Patient Name", "Resident 1"],
                  cloud: "cloud_active", status: "Fax" },
                { tag: "status 3", row: Rows.prescriptionRow(1, { status: "3" }), texts: ["Patient Name", "Resident 1"],
                  cloud: "cloud_active", status: "draft" },
                { tag: "archived, no name", row: Rows.prescriptionRow(1, { sync: false, patientName: "" }),
                  texts: ["Patient Name", "N/A"], cloud: "cloud_deactive", status: "inprosess" },
                { tag: "archived admission", row: Rows.admissionRow(7, 2, {}), texts: ["New Admission", "BK7 - 2"],
                  cloud: "cloud_deactive", status: "inprosess" },
                { tag: "admission draft, printed status", row: Rows.admissionRow(7, 1, { draft: true, status: "1" }),
                  texts: ["New Admission", "BK7 - 1"], cloud: "cloud_deactive", status: "draft" },
                { tag: "admission without book id", row: Rows.admissionRow(7, 1, { bookId: "" }),
                  texts: ["New Admission", "N/A"], cloud: "cloud_deactive", status: "inprosess" }
            ]
        }

        function test_tiles(data) {
            showRows([data.row])
            var t = tile(0)
            var texts = PageTest.visibleTexts(t)
            compare(texts.slice(0, 2), data.texts)
            compare(texts.slice(2), ["Order Date/Time", "03/04/2026 17:05:09", "Unit Name", "North", "Order Page #",
                                     data.row.pageAddress, "Status"])
            compare(harness.find(t, "tileCloud").source, "qrc:/Resources/icons/" + data.cloud + ".png")
            compare(harness.find(t, "tileStatus").source, "qrc:/Resources/icons/" + data.status + ".png")
        }

        function test_missing_tile_values_read_NA() {
            showRows([Rows.prescriptionRow(1, { dateTime: "", unit: "", pageAddress: "" })])
            compare(PageTest.visibleTexts(tile(0)).slice(2), ["Order Date/Time", "N/A", "Unit Name", "N/A", "Order Page #", "N/A", "Status"])
        }

        function test_legend() {
            showRows([Rows.prescriptionRow(1, {})])
            Pen.tap(find("legendIcon"))
            var legend = find("binderLegend")
            verify(legend.visible)
            var texts = []
            for (var i = 0; i < 7; ++i)
                texts.push(harness.find(legend, "legendText" + i).text)
            compare(texts, ["New Admission Order, saved as draft", "Order Synced to the Cloud Successfully",
                            "Order yet to Sync, device offline", "Order Synced to cloud, and yet to be printed at pharmacy",
                            "Order Synced to cloud, and printed at pharmacy", "Order Synced to cloud, and faxed to pharmacy",
                            "Order did not send to print as only signature was done"])
            Pen.tap(harness.find(legend, "legendClose"))
            verify(!legend.visible)
            Pen.tap(find("legendIcon"))
            Pen.tapAt(700, 1600) // outside the panel
            verify(!legend.visible)
        }

        function test_empty_grid() {
            tabletAdapter.accessRoles = { PRESCRIPWRITE: "X" }
            showRows([])
            compare(PageTest.visibleTexts(find("binderEmptyView")),
                    ["No Prescriptions Found", "Add by clicking the button below", "Add Prescription"])
            verify(!find("legendIcon").visible)
            Pen.tap(find("addPrescriptionButton"))
            compare(appWindow.listCurrentIndex, 1)
        }

        function test_opening_rows_data() {
            var url = "file:///data/forms/Prescription/V1.jpg"
            return [
                { tag: "synced prescription", row: Rows.prescriptionRow(1, {}), calls: [["onSyncBinderForPrescriptionClicked",
                  ["{\"patient_code\":\"P1\"}", "P1", "PI1", "A-1", "T1", "V1"]]], background: url },
                { tag: "archived prescription", row: Rows.prescriptionRow(1, { sync: false, vdfFile: "/d/PI1.sbin" }),
                  calls: [["onUnsyncBinderForPrescriptionClicked", ["P1", "PI1", "/d/PI1.sbin"]]], background: url },
                { tag: "no paper version", row: Rows.prescriptionRow(1, { paperTypeVersionCode: "" }),
                  calls: [["onSyncBinderForPrescriptionClicked", ["{\"patient_code\":\"P1\"}", "P1", "PI1", "A-1", "T1", ""]]],
                  background: "" },
                { tag: "synced without metadata", row: Rows.prescriptionRow(1, { metaData: "" }), calls: [] },
                { tag: "without patient code", row: Rows.prescriptionRow(1, { patientCode: "" }), calls: [] },
                { tag: "server page without page info code", row: Rows.prescriptionRow(1, { pageInfoCOde: "" }), calls: [] },
                { tag: "archived without ink file", row: Rows.prescriptionRow(1, { sync: false }), calls: [] },
                { tag: "archived page the server never knew", row: Rows.prescriptionRow(1, { sync: false, pageInfoCOde: "",
                  vdfFile: "/d/new.sbin" }), calls: [["onUnsyncBinderForPrescriptionClicked", ["P1", "", "/d/new.sbin"]]],
                  background: url, pageInfoCode: "" }
            ]
        }

        function test_opening_rows(data) {
            tabletAdapter.accessRoles = { BINDERPRESCRIP: "X" }
            tabletAdapter.setAnswer("getPaperImageUrl", function(code) { return "file:///data/forms/Prescription/" + code + ".jpg" })
            showRows([Rows.prescriptionRow(2, {}), data.row])
            Pen.tap(tile(1))
            var names = PageTest.pageCalls(tabletAdapter)
            var opened = data.calls.length > 0
            compare(names.indexOf("onSyncBinderForPrescriptionClicked") >= 0 || names.indexOf("onUnsyncBinderForPrescriptionClicked") >= 0, opened)
            compare(shell.window.blockingAreaEnabled, opened)
            if (!opened)
                return
            compare(tabletAdapter.callArgs(data.calls[0][0]), data.calls[0][1])
            compare(tabletAdapter.callArgs("setDirectToViewerPrescriptionEditor"), [true])
            var w = shell.windowProperties
            verify(!w.prescriptionOpenFromResident)
            verify(w.enablePrescriptionEdit)
            compare(w.selectedPaperBackgroundSource, data.background)
            compare(w.selectedPrescriptionIndex, 1)
            compare(w.selectedPageAddress, "A-1")
            compare(w.selectedPageLastUpdate, "2026-03-04 17:05:09")
            compare(w.selectedPageInfoCode, data.pageInfoCode === undefined ? "PI1" : data.pageInfoCode)
            compare(w.prescriptionInSync, data.row.sync)
            compare(w.selectedPageCrclData, "45")
            verify(shell.window.loadingIndicatorVisible)
            // The viewer's rendering opens the editor in binder mode over the tiles.
            if (data.row.sync)
                tabletAdapter.viewerRenderedImageReady("")
            else
                tabletAdapter.prescriptionRendered(false)
            var editor = harness.find(shell.window, "prescriptionEditor")
            verify(editor.visible)
            verify(editor.modelTypeBinder)
            compare(editor.totalPrescriptions, 2)
        }

        function test_opening_admission_rows_data() {
            return [
                { tag: "pages present", present: true, navigate: 1, notice: false },
                { tag: "pages still downloading", present: false, navigate: 0, notice: true }
            ]
        }

        function test_opening_admission_rows(data) {
            tabletAdapter.accessRoles = { BINDERNEWADM: "X" }
            tabletAdapter.setAnswer("addLegacyPagesToAdmissionBook", data.present)
            var row = Rows.admissionRow(7, 2, { draft: true })
            showRows([row])
            Pen.tap(tile(0))
            var args = tabletAdapter.callArgs("addLegacyPagesToAdmissionBook")
            compare(args[1], "BK7")
            compare(args[2], false)
            compare(args[0][0].page_info_code, "API2")
            compare(tabletAdapter.callCount("admissionBookNavigate"), data.navigate)
            if (data.navigate)
                compare(tabletAdapter.callArgs("admissionBookNavigate"), [0, 0, true])
            var w = shell.windowProperties
            verify(w.admissionFromBinder)
            verify(w.orderWasDraft)
            verify(!w.admissionInSync)
            verify(w.enableNewAdmissionEdit)
            compare(notice().visible, data.notice)
            if (data.notice)
                compare(notice().popupBody, "Detail download in Progress Please wait.")
            compare(shell.window.loadingIndicatorVisible, data.present)
        }

        function test_refused_open_releases_the_view() {
            showRows([Rows.prescriptionRow(1, {})])
            Pen.tap(tile(0))
            tabletAdapter.prescriptionOpenRefused("No metadata for this page")
            verify(!shell.window.loadingIndicatorVisible)
            compare(shell.windowProperties.text, "No metadata for this page")
            shell.windowProperties.answerBubble(true) // "Close"
            verify(!shell.window.blockingAreaEnabled)
            tabletAdapter.viewerRenderedImageReady("")
            verify(!harness.find(shell.window, "prescriptionEditor").visible)
        }

        function test_render_for_another_page_changes_nothing() {
            showRows([Rows.prescriptionRow(1, {})])
            tabletAdapter.viewerRenderedImageReady("")
            tabletAdapter.prescriptionRendered(false)
            verify(!harness.find(shell.window, "prescriptionEditor").visible)
        }

        function test_editor_navigation_opens_another_tile() {
            showRows([Rows.prescriptionRow(1, {}), Rows.prescriptionRow(2, {}), Rows.prescriptionRow(3, {})])
            shell.windowProperties.navigateBinderGridToIndex(2)
            compare(tabletAdapter.callArgs("onSyncBinderForPrescriptionClicked")[2], "PI3")
            compare(shell.windowProperties.selectedPrescriptionIndex, 2)
        }

        function test_server_failure_shows_the_message() {
            showRows([Rows.prescriptionRow(1, {})])
            Pen.tap(tile(0))
            tabletAdapter.apiResponseReceived(true, false, "PATIENT_ORDER_DETAILS_PRESCRIPTION", 4, "Order page missing")
            verify(!shell.window.loadingIndicatorVisible)
            verify(harness.find(shell.window, "notificationBubble").visible)
            compare(shell.windowProperties.text, "Order page missing")
            tabletAdapter.viewerRenderedImageReady("")
            verify(!harness.find(shell.window, "prescriptionEditor").visible)
        }

        function test_unit_menu_and_search() {
            var rows = [Rows.prescriptionRow(1, {}), Rows.prescriptionRow(2, { unit: "South" }),
                        Rows.prescriptionRow(12, { unit: "South" })]
            showRows(rows)
            find("binderSearchField").text = "Resident 1"
            compare(tabletAdapter.callArgs("viewerSearchEventHandler"), ["Resident 1"])
            Pen.tap(find("binderUnitFilter"))
            Pen.tap(harness.find(find("binderUnitMenu"), "unitMenuRow2"))
            harness.settle(viewer)
            compare(tabletAdapter.callArgs("viewerSortEventHandler"), ["Resident 1", "South"])
            compare(find("binderUnitText").text, "South")
            compare(find("binderGrid").count, 1)
        }

        function test_leaving_the_binder_resets_it() {
            tabletAdapter.setAnswer("viewerSearch", true)
            showRows([Rows.prescriptionRow(1, {})])
            find("binderSearchField").text = "Res"
            tabletAdapter.viewerSortEventHandler("Res", "North")
            viewer.fromDate = "03/01/2026"
            viewer.toDate = "03/02/2026"
            Pen.tap(find("dateSearchIcon"))
            tabletAdapter.clearCalls()
            appWindow.navigate(0)
            compare(tabletAdapter.callArgs("viewerSortEventHandler"), ["Res", "All Units"])
            compare(tabletAdapter.callArgs("viewerSearch"), ["", "", 4])
            compare([tabletAdapter.binderFromDate, tabletAdapter.binderToDate], ["", ""])
            compare(find("binderSearchField").text, "")
            compare(find("fromDateText").text, "Select from Date")
            verify(!viewer.filteredInfo)
        }

        function test_screenshot() {
            var rows = [Rows.admissionRow(7, 2, { draft: true }), Rows.admissionRow(7, 1, {}),
                        Rows.prescriptionRow(9, { sync: false })]
            for (var i = 1; i <= 10; ++i)
                rows.push(Rows.prescriptionRow(i, { status: ["0", "1", "2", "11", "3"][i % 5] }))
            showRows(rows)
            harness.saveScreenshot(shell.window, "binderpage")
            Pen.tap(find("legendIcon"))
            harness.saveScreenshot(shell.window, "binderlegend")
        }
    }
}
