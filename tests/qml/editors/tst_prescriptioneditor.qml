import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import DevicePageFiles 1.0
import "editortest.js" as EditorTest

// The prescription editor in the real shell, against the stand-in facade.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "PrescriptionEditor"
        when: windowShown

        readonly property string leaveText: "Some data written on this page is not yet sent.\nAre you sure you want to leave without sending?"
        readonly property string navigateText: "Some data written on this page is not yet sent.\nAre you sure you want to navigate without sending?"
        readonly property string offlineText: "Your Prescription is saved in the device and will be synced once internet is connected."
        readonly property string successText: "Prescription saved successfully"

        property Item editor: null
        property QtObject props: null

        function find(name) {
            return harness.find(editor, name)
        }

        function blank() {
            return "file:///" + applicationDirPath + "forms/Prescription/blank.png"
        }

        function bubbleText() {
            return EditorTest.bubbleText(harness, shell.window)
        }

        function tapBubble(name) {
            Pen.tap(harness.find(shell.window, name))
        }

        // Opens a page as a resident's page list does: index of total, writable or not.
        function openPage(index, total, writable) {
            props.selectedPrescriptionIndex = index
            props.selectedPageInfoCode = "PIC" + index
            props.selectedPageAddress = "A-" + index
            props.selectedPaperTypeVersionCode = "V1"
            props.selectedPageLastUpdate = "2026-12-14 09:30:00"
            props.prescriptionOpenFromResident = true
            props.enablePrescriptionEdit = writable
            props.switchPresciptionEditor(false, true, "", false, total)
            harness.settle(editor)
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            tabletAdapter.facilityBlankPaperVersionCode = "V1"
            tabletAdapter.printerEnabled = 0
            tabletAdapter.accessRoles = { "PRESCRIPLOCALPRINT": "X", "PRESCRIPWRITE": "X" }
            verify(PageImages.writePage(applicationDirPath + "forms/Prescription/blank.png", 0))
            tabletAdapter.setAnswer("getBlankPaperPath", "forms/Prescription/blank.png")
            tabletAdapter.setAnswer("getCurrentTimeStamp", "2026-12-14 10:00:00")
            tabletAdapter.setAnswer("getSettingsvalue", function(key) { return key === "MACHINE_NO" ? "M-7" : "" })
            shell.start()
            props = shell.windowProperties
            editor = harness.find(shell.window, "prescriptionEditor")
        }

        function cleanup() {
            shell.stop()
        }

        function test_opening_fills_the_device_line_and_reports_busy() {
            tabletAdapter.operatingWiFi = { "ssid": "<b>Ward</b>" }
            openPage(0, 3, true)
            verify(editor.visible)
            verify(shell.window.openedPrescriptionOrAdmission)
            var line = find("deviceLine")
            verify(line.text.indexOf("1.0.198 MVP / <b>Ward</b> / ") === 0, line.text)
            verify(/ M-7$/.test(line.text), line.text)
            compare(line.textFormat, Text.PlainText)
            compare(tabletAdapter.callArgs("switchActivityCheckInterval"), [true, 0])
            compare(find("timeStamp").text, "12/14/2026 09:30:00")
            compare(tabletView.inkEnabled, true)
        }

        function test_save_and_send_without_writing_says_nothing_to_send() {
            openPage(0, 1, true)
            Pen.tap(find("saveSendButton"))
            compare(bubbleText(), "Nothing to save & send")
            compare(tabletAdapter.callCount("toSendPrescriptionOrder"), 0)
            tapBubble("bubbleSingleButton")
            verify(editor.visible)
        }

        function test_outcome_texts_and_closing_data() {
            return [
                { tag: "offline", flag: true, text: offlineText },
                { tag: "sent", flag: false, text: successText }
            ]
        }

        function test_outcome_texts_and_closing(data) {
            openPage(1, 3, true)
            tabletAdapter.writingStarted = true
            Pen.tap(find("saveSendButton"))
            compare(tabletAdapter.callArgs("toSendPrescriptionOrder"), [false, "V1", "A-1", "PIC1", blank()])
            verify(shell.window.loadingIndicatorVisible)
            verify(shell.window.blockingAreaEnabled)
            tabletAdapter.showNoInternetNotification(data.flag)
            compare(bubbleText(), data.text)
            verify(!shell.window.loadingIndicatorVisible)
            tapBubble("bubbleSingleButton")
            verify(!editor.visible)
            verify(!shell.window.openedPrescriptionOrAdmission)
        }

        // Only the outcome of the editor's own send is shown, and only the first.
        function test_outcomes_not_awaited_change_nothing() {
            openPage(0, 2, true)
            tabletAdapter.writingStarted = true
            tabletAdapter.showNoInternetNotification(false)        // a background resend
            compare(bubbleText(), "")
            Pen.tap(find("saveSendButton"))
            tabletAdapter.showNoInternetNotification(true)
            compare(bubbleText(), offlineText)
            tabletAdapter.showNoInternetNotification(false)        // a second, late answer
            compare(bubbleText(), offlineText)
        }

        function test_not_saved_keeps_the_page_open_data() {
            return [
                { tag: "nothing written", nothing: true, text: "Nothing to save & send" },
                { tag: "ink not committed", nothing: false, text: "The prescription could not be saved on the device. Your writing is still on the page, please try again." }
            ]
        }

        function test_not_saved_keeps_the_page_open(data) {
            openPage(0, 2, true)
            tabletAdapter.writingStarted = true
            Pen.tap(find("saveSendButton"))
            tabletAdapter.prescriptionOrderNotSaved(data.nothing)
            compare(bubbleText(), data.text)
            verify(!shell.window.loadingIndicatorVisible)
            tapBubble("bubbleSingleButton")
            verify(editor.visible)
            compare(tabletAdapter.callCount("discardCurrectPrescriptionOrder"), 0)
            // Not waiting any more: a late outcome shows nothing.
            tabletAdapter.showNoInternetNotification(false)
            compare(bubbleText(), "")
        }

        function test_release_closes_only_while_awaiting_own_send() {
            openPage(0, 2, true)
            tabletAdapter.writingStarted = true
            Pen.tap(find("exitButton"))
            compare(bubbleText(), leaveText)
            // A release while the question is up: the question goes, the page stays with its ink.
            shell.window.releaseBlockArea()
            verify(editor.visible)
            compare(tabletAdapter.callCount("discardCurrectPrescriptionOrder"), 0)
            // While waiting for its own send it closes.
            Pen.tap(find("saveSendButton"))
            shell.window.releaseBlockArea()
            verify(!editor.visible)
            compare(tabletAdapter.callCount("discardCurrectPrescriptionOrder"), 0)
        }

        function test_exit_and_navigation_questions_data() {
            return [
                { tag: "exit", button: "exitButton", text: leaveText },
                { tag: "previous", button: "previousButton", text: navigateText },
                { tag: "next", button: "nextButton", text: navigateText },
                { tag: "new page", button: "newPageButton", text: navigateText }
            ]
        }

        function test_exit_and_navigation_questions(data) {
            openPage(1, 3, true)
            tabletAdapter.writingStarted = true
            tabletAdapter.clearCalls()
            Pen.tap(find(data.button))
            compare(bubbleText(), data.text)
            compare(harness.find(shell.window, "bubbleAcceptButton").text, "Ok")
            compare(harness.find(shell.window, "bubbleRejectButton").text, "Cancel")
            // The ink is rendered before asking.
            compare(tabletAdapter.callArgs("renderCurrentPrescriptionPage"), ["PIC1", true])
            tapBubble("bubbleRejectButton")
            verify(editor.visible)
            compare(tabletAdapter.callCount("discardCurrectPrescriptionOrder"), 0)
            compare(tabletAdapter.callCount("onBlankPrescriptionViewed"), 0)
            compare(props.selectedPrescriptionIndex, 1)
        }

        function test_exit_ok_discards_and_closes() {
            openPage(0, 1, true)
            tabletAdapter.writingStarted = true
            Pen.tap(find("exitButton"))
            tapBubble("bubbleAcceptButton")
            compare(tabletAdapter.callCount("discardCurrectPrescriptionOrder"), 1)
            verify(!editor.visible)
            compare(tabletView.inkEnabled, false)
        }

        function test_exit_without_writing_closes_at_once() {
            openPage(0, 1, true)
            Pen.tap(find("exitButton"))
            compare(bubbleText(), "")
            compare(tabletAdapter.callCount("discardCurrectPrescriptionOrder"), 1)
            verify(!editor.visible)
        }

        function test_navigation_stays_in_range_data() {
            return [
                { tag: "first page", index: 0, total: 3, prev: false, next: true },
                { tag: "middle page", index: 1, total: 3, prev: true, next: true },
                { tag: "last page", index: 2, total: 3, prev: true, next: false },
                { tag: "only page", index: 0, total: 1, prev: false, next: false }
            ]
        }

        function test_navigation_stays_in_range(data) {
            var targets = []
            var record = function(index) { targets.push(index) }
            props.navigateResidentDetailsGridToIndex.connect(record)
            openPage(data.index, data.total, true)
            compare(find("previousButton").enabled, data.prev)
            compare(find("nextButton").enabled, data.next)
            // Even when called past the ends, the index stays within the list.
            editor.navigate(-1)
            editor.navigate(1)
            props.navigateResidentDetailsGridToIndex.disconnect(record)
            compare(targets, [Math.max(0, data.index - 1), Math.min(data.total - 1, data.index + 1)])
            compare(tabletAdapter.callCount("discardCurrectPrescriptionOrder"), 2)
        }

        function test_binder_navigates_the_binder_grid() {
            var targets = []
            var record = function(index) { targets.push(index) }
            props.navigateBinderGridToIndex.connect(record)
            props.selectedPrescriptionIndex = 2
            props.enablePrescriptionEdit = true
            props.switchPresciptionEditor(false, true, "", true, 5)
            Pen.tap(find("nextButton"))
            props.navigateBinderGridToIndex.disconnect(record)
            compare(targets, [3])
        }

        function test_locked_page() {
            props.selectedPaperTypeVersionCode = "OLD"
            props.enablePrescriptionEdit = true
            props.switchPresciptionEditor(false, true, "", false, 1)
            harness.settle(editor)
            verify(find("padlock").visible)
            compare(tabletView.inkEnabled, false)
            verify(!find("saveSendButton").enabled)
            harness.saveScreenshot(shell.window, "prescription-editor-locked")
        }

        function test_print_question_table_data() {
            // printer on, "don't ask" chosen, written on, print right -> question shown, print flag sent
            var rows = []
            for (var i = 0; i < 16; ++i) {
                var printer = (i & 1) !== 0, dontAsk = (i & 2) !== 0, written = (i & 4) !== 0, right = (i & 8) !== 0
                rows.push({ tag: "printer " + printer + ", remembered " + dontAsk + ", written " + written + ", right " + right,
                            printer: printer, dontAsk: dontAsk, written: written, right: right })
            }
            return rows
        }

        function test_print_question_table(data) {
            tabletAdapter.printerEnabled = data.printer ? 1 : 0
            tabletAdapter.showPrintOrderDialog = data.dontAsk ? 1 : 0
            tabletAdapter.printPrescription = 1
            tabletAdapter.accessRoles = { "PRESCRIPWRITE": "X", "PRESCRIPLOCALPRINT": data.right ? "X" : "N" }
            openPage(0, 1, true)
            tabletAdapter.writingStarted = data.written
            Pen.tap(find("saveSendButton"))
            var asks = data.printer && !data.dontAsk && data.written && data.right
            compare(find("printQuestion").visible, asks)
            if (asks) {
                compare(tabletAdapter.callCount("toSendPrescriptionOrder"), 0)
                Pen.tap(find("printSubmitButton"))
                compare(tabletAdapter.callArgs("changePrintPrescriptionSetting"), [true])
                compare(tabletAdapter.callArgs("changeShowPrintOrderDialog"), [false])
            }
            if (!data.written) {
                compare(tabletAdapter.callCount("toSendPrescriptionOrder"), 0)
                return
            }
            var print = data.printer && data.written && data.right
            compare(tabletAdapter.callArgs("toSendPrescriptionOrder")[0], print)
        }

        function test_print_question_cancel_keeps_the_page() {
            tabletAdapter.printerEnabled = 1
            openPage(0, 1, true)
            tabletAdapter.writingStarted = true
            Pen.tap(find("saveSendButton"))
            harness.saveScreenshot(shell.window, "prescription-editor-print-question")
            Pen.tap(find("printCancelButton"))
            verify(!find("printQuestion").visible)
            verify(editor.visible)
            compare(tabletAdapter.callCount("toSendPrescriptionOrder"), 0)
        }

        function test_print_button_needs_the_print_right() {
            tabletAdapter.printerEnabled = 1
            tabletAdapter.accessRoles = { "PRESCRIPWRITE": "X", "PRESCRIPLOCALPRINT": "N" }
            openPage(0, 1, true)
            verify(!find("printButton").visible)
            tabletAdapter.accessRoles = { "PRESCRIPWRITE": "X", "PRESCRIPLOCALPRINT": "X" }
            verify(find("printButton").visible)
            Pen.tap(find("printButton"))
            compare(find("_printPopup").visible, true)
            Pen.tap(harness.find(find("_printPopup"), "popup_yes_dButton"))
            compare(tabletAdapter.callArgs("prepareCurrentPrescriptionPageForPrint"), ["V1", "A-0", "PIC0", blank()])
        }

        function test_new_page_opens_a_blank_page() {
            tabletAdapter.patientOrders = [{}, {}, {}]
            tabletAdapter.patientInfoObj = { "patientCrclData": "55 ml/min" }
            openPage(1, 3, true)
            Pen.tap(find("newPageButton"))
            compare(tabletAdapter.callCount("onBlankPrescriptionViewed"), 1)
            compare(props.selectedPageInfoCode, "")
            compare(props.selectedPrescriptionIndex, -1)
            compare(props.selectedPageCrclData, "55 ml/min")
            compare(props.selectedPaperBackgroundSource, "file:///" + applicationDirPath + "forms/Prescription/blank.png")
            verify(editor.isNewPrescription)
            verify(!find("pageAddress").visible)
            compare(editor.totalPrescriptions, 2)
        }

        // The facade refuses an open it cannot make and has then closed the page open before:
        // the editor neither opens on the refused page nor stays open on the closed one.
        function test_refused_open_takes_no_ink_data() {
            return [
                { tag: "new page from the resident", editorOpen: false, blankOpen: true },
                { tag: "new page from the editor", editorOpen: true, blankOpen: true },
                { tag: "another view opens a page", editorOpen: true, blankOpen: false }
            ]
        }

        function test_refused_open_takes_no_ink(data) {
            var message = "This page cannot be opened: its <b>resident</b> is missing."
            tabletAdapter.setAnswer("onBlankPrescriptionViewed", function() {
                tabletAdapter.prescriptionOpenRefused(message)
            })
            if (data.editorOpen) {
                openPage(1, 3, true)
                verify(tabletView.inkEnabled)
            }
            if (data.blankOpen && data.editorOpen)
                Pen.tap(find("newPageButton"))
            else if (data.blankOpen)
                props.writeNewPrescription()
            else
                tabletAdapter.prescriptionOpenRefused(message)
            verify(!editor.visible)
            verify(!shell.window.openedPrescriptionOrAdmission)
            verify(!tabletView.inkEnabled)
            verify(!editor.writingEnabled)
            compare(tabletAdapter.callCount("discardCurrectPrescriptionOrder"), 0)
            // The editor's own open says why; a refusal of another view's open is that view's to show.
            compare(bubbleText(), data.blankOpen ? message : "")
        }

        function test_paper_fields_are_plain_text() {
            tabletAdapter.paperFieldsData = { "V1": [
                { "paper_field_name": "patient_name", "font_color": "black", "font_size": 10,
                  "paper_field_left": 360, "paper_field_top": 466 } ] }
            tabletAdapter.patientMetaData = { "patient_name": "<i>Brown</i>, Ann" }
            tabletAdapter.patientOrders = [{}]
            openPage(0, 1, true)
            Pen.tap(find("newPageButton"))
            var field = find("paperField")
            compare(field.text, "<i>Brown</i>, Ann")
            compare(field.textFormat, Text.PlainText)
            compare(field.font.pixelSize, 27)
            compare(field.x, 702)
            compare(field.y, 936)
            harness.saveScreenshot(shell.window, "prescription-editor-new-page")
        }

        // At a critical battery a writable page is sent as it is; a read-only one is closed unsent.
        function test_forced_close_data() {
            return [
                { tag: "writable", writable: true, version: "V1", sends: true },
                { tag: "read-only", writable: false, version: "V1", sends: false },
                { tag: "locked", writable: true, version: "OLD", sends: false }
            ]
        }

        function test_forced_close(data) {
            props.selectedPaperTypeVersionCode = data.version
            props.enablePrescriptionEdit = data.writable
            props.switchPresciptionEditor(false, true, "", false, 1)
            tabletAdapter.writingStarted = true
            shell.window.forceCloseOpenedPrescriptionOrAdmission()
            compare(tabletAdapter.callCount("sendPrescriptionOrder"), data.sends ? 1 : 0)
            compare(tabletAdapter.callCount("discardCurrectPrescriptionOrder"), data.sends ? 0 : 1)
            compare(editor.visible, data.sends)
        }

        function test_doctor_sees_the_resident_first() {
            tabletAdapter.userIsDoctor = true
            openPage(0, 1, true)
            var info = find("residentInfoBubble")
            verify(info.visible)
            verify(info.isFirstTime)
            compare(tabletAdapter.callCount("renderCurrentPrescriptionPage"), 0)
        }

        function test_pen_hides_and_shows_the_tools() {
            openPage(0, 1, true)
            tabletAdapter.showWritingUtilButtons(false)
            verify(!find("bottomBar").visible)
            verify(!find("exitButton").visible)
            tabletAdapter.showWritingUtilButtons(true)
            verify(find("bottomBar").visible)
            harness.saveScreenshot(shell.window, "prescription-editor")
        }

        function test_touch_outside_a_dialog_closes_it() {
            openPage(0, 1, true)
            Pen.tap(find("historyButton"))
            verify(find("historyBubble").visible)
            Pen.tapAt(20, 1800)
            verify(!find("historyBubble").visible)
            verify(editor.visible)
        }
    }
}
