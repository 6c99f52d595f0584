import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "residents.js" as Rows
import "../pagetest.js" as PageTest

// The "Resident" section of the main window against the stand-in facade and the real resident
// model and proxy: paging, search, unit filter, access rights, opening a resident.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "ResidentListPage"
        when: windowShown

        property Item appWindow: null
        property Item page: null

        function find(name) {
            return harness.find(page, name)
        }

        function showResidents(n) {
            tabletAdapter.setModelRows("residentModel", Rows.residents(n))
            appWindow.navigate(1)
            harness.settle(page)
        }

        // Views apply model changes when they are laid out next.
        function search(text) {
            find("residentSearchField").text = text
            harness.settle(page)
        }

        function pageText() {
            return harness.find(find("residentCounters"), "gridPage").text
        }

        function totalText() {
            return harness.find(find("residentCounters"), "gridTotal").text
        }

        function shownCards() {
            var grid = find("residentGrid")
            var shown = []
            for (var i = 0; i < grid.count; ++i) {
                var card = harness.find(grid, "residentCard" + i)
                if (card && card.visible && card.mapToItem(grid, 0, 0).y >= 0 && card.mapToItem(grid, 0, 0).y < grid.height)
                    shown.push(i)
            }
            return shown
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
            page = harness.find(appWindow, "residentList_page")
        }

        function cleanup() {
            shell.reset()
            compare(Rows.warningsBesideEditorImages(harness.takeQmlWarnings()), [])
        }

        function test_paging_data() {
            return [
                { tag: "none", n: 0, first: "0/0", last: "0/0", fwd: false, lastCards: 0 },
                { tag: "one", n: 1, first: "1/1", last: "1/1", fwd: false, lastCards: 1 },
                { tag: "twelve", n: 12, first: "1/1", last: "1/1", fwd: false, lastCards: 12 },
                { tag: "thirteen", n: 13, first: "1/2", last: "2/2", fwd: true, lastCards: 1 },
                { tag: "twenty-five", n: 25, first: "1/3", last: "3/3", fwd: true, lastCards: 1 }
            ]
        }

        function test_paging(data) {
            showResidents(data.n)
            compare(totalText(), String(data.n))
            compare(pageText(), data.first)
            var left = harness.find(find("residentGrid"), "gridLeftArrow")
            var right = harness.find(find("residentGrid"), "gridRightArrow")
            verify(!left.enabled)
            compare(left.opacity, 0.5)
            compare(right.enabled, data.fwd)
            compare(find("residentEmptyView").visible, data.n === 0)
            while (right.enabled)
                Pen.tap(right)
            compare(pageText(), data.last)
            compare(left.enabled, data.n > 12)
            harness.settle(page)
            compare(shownCards().length, data.lastCards)
        }

        function test_no_match_shows_the_empty_texts() {
            showResidents(5)
            search("nobody")
            compare(totalText(), "0")
            compare(pageText(), "0/0")
            var texts = PageTest.visibleTexts(find("residentEmptyView"))
            compare(texts, ["No resident found", "Please search by different name/room#"])
            verify(!find("residentGrid").visible)
        }

        function test_search_moves_to_the_first_page_and_filters() {
            showResidents(25)
            Pen.tap(harness.find(find("residentGrid"), "gridRightArrow"))
            compare(pageText(), "2/3")
            search("Resident 1")
            compare(tabletAdapter.callArgs("residentsSearchEventHandler"), ["Resident 1"])
            compare(page.currentGridViewDisplayedInex, 0)
            compare(totalText(), "10") // 10 to 19
            compare(pageText(), "1/1")
        }

        function test_unit_menu_keeps_the_search() {
            showResidents(13)
            search("Resident 1")
            Pen.tap(find("unitFilter"))
            var menu = find("residentUnitMenu")
            verify(menu.visible)
            Pen.tap(harness.find(menu, "unitMenuRow2")) // "South"
            harness.settle(page)
            verify(!menu.visible)
            compare(tabletAdapter.callArgs("residentsSortEventHandler"), ["Resident 1", "South"])
            compare(find("unitFilterText").text, "South")
            compare(totalText(), "2") // 10 and 12
        }

        function test_unit_menu_closes_on_a_tap_elsewhere() {
            showResidents(3)
            Pen.tap(find("unitFilter"))
            Pen.tapAt(1000, 1500)
            verify(!find("residentUnitMenu").visible)
            compare(tabletAdapter.callCount("residentsSortEventHandler"), 0)
        }

        function test_leaving_the_section_resets_the_list() {
            showResidents(13)
            search("Resident")
            tabletAdapter.residentsSortEventHandler("Resident", "North")
            tabletAdapter.clearCalls()
            appWindow.navigate(0)
            compare(tabletAdapter.callArgs("setResidentSortingCriteria"), ["Default"])
            compare(tabletAdapter.callArgs("residentsSortEventHandler"), ["Resident", "All Units"])
            compare(find("residentSearchField").text, "")
            appWindow.navigate(1)
            harness.settle(page)
            compare(totalText(), "13")
        }

        function test_admission_editor_keeps_search_and_unit() {
            showResidents(13)
            search("Resident 1")
            tabletAdapter.residentsSortEventHandler("Resident 1", "North")
            tabletAdapter.clearCalls()
            Pen.tap(find("addAdmissionIcon"))
            compare(tabletAdapter.callArgs("addNewAdmissionPage"), [1])
            tabletAdapter.admissionBookRendered(0) // the editor covers the page
            verify(!page.visible)
            harness.find(shell.window, "admissionEditor").exit()
            verify(page.visible)
            compare(find("residentSearchField").text, "Resident 1")
            compare(tabletAdapter.callCount("setResidentSortingCriteria"), 0)
            compare(tabletAdapter.filteredResidentUnit, "North")
        }

        function test_access_rights_data() {
            return [
                { tag: "nothing granted", roles: {}, add: true, refresh: false, card: true },
                { tag: "all X", roles: { NEWADMISSION: "X", RESIDTLREF: "X", RESIDTL: "X" }, add: true, refresh: true, card: true },
                { tag: "view only", roles: { NEWADMISSION: "V", RESIDTLREF: "V", RESIDTL: "V" }, add: true, refresh: false, card: true },
                { tag: "all N", roles: { NEWADMISSION: "N", RESIDTLREF: "N", RESIDTL: "N" }, add: false, refresh: false, card: false }
            ]
        }

        function test_access_rights(data) {
            tabletAdapter.accessRoles = data.roles
            showResidents(2)
            var add = find("addAdmissionIcon")
            var refresh = find("residentRefreshIcon")
            var card = harness.find(find("residentGrid"), "residentCard0")
            compare(add.enabled, data.add)
            compare(refresh.enabled, data.refresh)
            compare(refresh.opacity, data.refresh ? 1.0 : 0.5)
            compare(card.enabled, data.card)
            compare(card.opacity, data.card ? 1.0 : 0.5)
            Pen.tap(refresh)
            compare(tabletAdapter.callCount("onResidentListRefreshClicked"), data.refresh ? 1 : 0)
            Pen.tap(card)
            compare(tabletAdapter.callCount("getPatientDetails_api"), data.card ? 1 : 0)
        }

        function test_card_shows_month_first_and_NA() {
            var rows = Rows.residents(2)
            rows[1].dop = ""
            rows[1].hcn = ""
            tabletAdapter.setModelRows("residentModel", rows)
            appWindow.navigate(1)
            var grid = find("residentGrid")
            var first = PageTest.visibleTexts(harness.find(grid, "residentCard0"))
            compare(first, ["Resident 01", "DOB", "02/01/1940", "Room", "101", "HCN#", "H01", "Unit", "North"])
            var second = PageTest.visibleTexts(harness.find(grid, "residentCard1"))
            compare(second, ["Resident 02", "DOB", "N/A", "Room", "102", "HCN#", "N/A", "Unit", "South"])
        }

        function test_opening_a_resident_data() {
            return [
                { tag: "from the server", cached: false, loading: true },
                { tag: "from the cache", cached: true, loading: false }
            ]
        }

        function test_opening_a_resident(data) {
            showResidents(3)
            tabletAdapter.setAnswer("getPatientDetails_api", data.cached)
            Pen.tap(harness.find(find("residentGrid"), "residentCard2"))
            compare(tabletAdapter.callArgs("getPatientDetails_api"), ["P03", 4])
            compare(tabletAdapter.callArgs("setDirectToViewerPrescriptionEditor"), [false])
            compare(shell.window.loadingIndicatorVisible, data.loading)
            verify(shell.window.blockingAreaEnabled)
            tabletAdapter.patientDeatilsReady()
            verify(find("residentDetailPage").visible)
            verify(find("residentBackIcon").visible)
            verify(!find("residentGrid").visible)
            verify(!find("residentSearchField").visible)
            verify(!find("residentRefreshIcon").visible)
            verify(!shell.window.blockingAreaEnabled)
            verify(!shell.window.loadingIndicatorVisible)
            compare(appWindow.redirectToResidentDetailPage, "P03")
        }

        function test_returning_to_the_section_shows_the_open_resident() {
            showResidents(3)
            Pen.tap(harness.find(find("residentGrid"), "residentCard1"))
            tabletAdapter.patientDeatilsReady()
            appWindow.navigate(0)
            tabletAdapter.clearCalls()
            appWindow.navigate(1)
            compare(tabletAdapter.callArgs("getPatientDetails_api"), ["P02", 4])
            tabletAdapter.patientDeatilsReady()
            verify(find("residentDetailPage").visible)
            Pen.tap(find("residentBackIcon"))
            compare(appWindow.redirectToResidentDetailPage, "")
            verify(!find("residentDetailPage").visible)
            verify(find("residentGrid").visible)
            tabletAdapter.clearCalls()
            appWindow.navigate(0)
            appWindow.navigate(1)
            compare(tabletAdapter.callCount("getPatientDetails_api"), 0)
        }

        function test_next_user_never_lands_on_the_previous_users_resident() {
            showResidents(3)
            Pen.tap(harness.find(find("residentGrid"), "residentCard1"))
            tabletAdapter.patientDeatilsReady()
            compare(appWindow.redirectToResidentDetailPage, "P02")
            tabletAdapter.residentlistReady() // the next user's main window
            appWindow = shell.page
            page = harness.find(appWindow, "residentList_page")
            compare(appWindow.redirectToResidentDetailPage, "")
            tabletAdapter.clearCalls()
            appWindow.navigate(1)
            compare(tabletAdapter.callCount("getPatientDetails_api"), 0)
            verify(!find("residentDetailPage").visible)
        }

        function test_card_without_code_stays_inert() {
            var rows = Rows.residents(1)
            rows[0].code = ""
            tabletAdapter.setModelRows("residentModel", rows)
            appWindow.navigate(1)
            Pen.tap(harness.find(find("residentGrid"), "residentCard0"))
            compare(tabletAdapter.callCount("getPatientDetails_api"), 0)
            verify(!shell.window.blockingAreaEnabled)
            verify(!shell.window.loadingIndicatorVisible)
        }

        function test_server_replies_data() {
            return [
                { tag: "user's list failed", type: "PATIENT_LIST", ok: false, priority: 4, notice: true },
                { tag: "user's details refused", type: "PATIENT_DETAILS", ok: false, priority: 4, notice: true },
                { tag: "background failure", type: "PATIENT_DETAILS", ok: false, priority: 0, notice: false },
                { tag: "success", type: "PATIENT_LIST", ok: true, priority: 4, notice: false },
                { tag: "other process", type: "USERS", ok: false, priority: 4, notice: false }
            ]
        }

        function test_server_replies(data) {
            showResidents(3)
            shell.window.loadingIndicatorVisible = true
            tabletAdapter.apiResponseReceived(true, data.ok, data.type, data.priority, "Server <b>says</b> no")
            compare(shell.window.loadingIndicatorVisible, data.type === "USERS")
            var bubble = harness.find(shell.window, "notificationBubble")
            compare(bubble.visible, data.notice)
            if (data.notice) {
                compare(shell.windowProperties.text, "Server <b>says</b> no")
                verify(shell.windowProperties.singleButton)
                verify(shell.windowProperties.centerMiddle)
            }
        }

        function test_shorter_list_never_leaves_an_empty_page() {
            showResidents(25)
            var right = harness.find(find("residentGrid"), "gridRightArrow")
            Pen.tap(right)
            Pen.tap(right)
            compare(pageText(), "3/3")
            tabletAdapter.setModelRows("residentModel", Rows.residents(13))
            tabletAdapter.residentListModelUpdated()
            harness.settle(page)
            verify(page.currentPage >= 1 && page.currentPage <= page.totalPages, pageText())
            compare(page.totalPages, 2)
            verify(shownCards().length > 0)
        }

        function test_loading_indicator_goes_off_when_the_page_hides() {
            showResidents(3)
            tabletAdapter.accessRoles = { RESIDTLREF: "X" }
            Pen.tap(find("residentRefreshIcon"))
            verify(shell.window.loadingIndicatorVisible)
            appWindow.navigate(0)
            verify(!shell.window.loadingIndicatorVisible)
        }

        function test_coach_marks_open_the_first_resident() {
            showResidents(3)
            tabletAdapter.setAnswer("getFirstPatientDetails", "P01")
            shell.window.showFirstResident()
            compare(page.patientCode, "P01")
        }

        function test_screenshot() {
            showResidents(13)
            harness.saveScreenshot(shell.window, "residentlistpage")
        }
    }
}
