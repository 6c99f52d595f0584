import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import DevicePageFiles 1.0
import "editortest.js" as EditorTest

// The admission editor in the real shell, against the stand-in facade.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "AdmissionEditor"
        when: windowShown

        readonly property string leaveText: "Some data written on this page is not yet sent.\nAre you sure you want to leave without sending?"

        property Item editor: null
        property QtObject props: null

        function find(name) {
            return harness.find(editor, name)
        }

        function bubbleText() {
            return EditorTest.bubbleText(harness, shell.window)
        }

        function tapBubble(name) {
            Pen.tap(harness.find(shell.window, name))
        }

        // Opens a new book as the dashboard does, then shows it as the first render does.
        function openBook(writable) {
            tabletAdapter.accessRoles = { "NEWADMISSION": writable ? "X" : "N", "PRESCRIPLOCALPRINT": "X" }
            props.createNewAdmission()
            tabletAdapter.admissionBookRendered(0)
            harness.settle(editor)
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            tabletAdapter.admissionPaper1 = "adm1.png"
            tabletAdapter.admissionPaper2 = "adm2.png"
            tabletAdapter.printerEnabled = 0
            var forms = applicationDirPath + "forms/Prescription/"
            verify(PageImages.writePage(forms + "adm1.png", 0) && PageImages.writePage(forms + "adm2.png", 1)
                   && PageImages.writePage(forms + "AV9.png", 2)
                   && PageImages.writePage(applicationDirPath + "/admissionOrders/page0.png", 3))
            tabletAdapter.setAnswer("getCurrentTimeStamp", "2026-12-14 10:00:00")
            shell.start()
            props = shell.windowProperties
            editor = harness.find(shell.window, "admissionEditor")
        }

        function cleanup() {
            shell.stop()
        }

        function test_opening() {
            openBook(true)
            verify(editor.visible)
            verify(shell.window.openedPrescriptionOrAdmission)
            compare(tabletView.inkEnabled, true)
            compare(props.selectedPageLastUpdate, "2026-12-14 10:00:00")
            compare(find("timeStamp").text, "12/14/2026 10:00:00")
            compare(find("backGround").source.toString(), "file:///" + applicationDirPath + "forms/Prescription/adm1.png")
            compare(find("pageCount").text, "1")
            verify(!find("pageNumber").visible)
            harness.saveScreenshot(shell.window, "admission-editor")
        }

        function test_pages_and_navigation() {
            openBook(true)
            Pen.tap(find("newPageButton"))
            compare(tabletAdapter.admissionBook.length, 2)
            compare(tabletAdapter.callArgs("admissionBookNavigate"), [0, 1, false])
            compare(editor.pageIndex, 1)
            compare(find("pageCount").text, "2")
            verify(find("pageNumber").visible)
            compare(find("pageNumber").text, "2")
            compare(find("backGround").source.toString(), "file:///" + applicationDirPath + "forms/Prescription/adm2.png")
            verify(!find("nextButton").enabled)
            verify(find("previousButton").enabled)
            harness.saveScreenshot(shell.window, "admission-editor-page-2")
            Pen.tap(find("previousButton"))
            compare(editor.pageIndex, 0)
            compare(tabletAdapter.callArgs("admissionBookNavigate"), [1, 0, false])
            verify(!find("previousButton").enabled)
            // Never below the first page, never past the last.
            var before = tabletAdapter.callCount("admissionBookNavigate")
            editor.goToPage(-1)
            editor.goToPage(2)
            compare(editor.pageIndex, 0)
            compare(tabletAdapter.callCount("admissionBookNavigate"), before)
        }

        function test_overlay_of_a_rendered_page() {
            openBook(true)
            tabletAdapter.admissionBook = ["/admissionOrders/page0.png"]
            editor.reloadNewInkOverlay()
            var overlay = find("newInkOverlay")
            verify(overlay.visible)
            compare(overlay.source.toString(), "file:///" + applicationDirPath + "/admissionOrders/page0.png")
        }

        function test_server_book_shows_its_page_records() {
            props.bookPagesData = [{ "paper_type_version_code": "AV9", "page_address": "<b>B-12</b>",
                                     "dt_last_used": "2026-11-02 08:15:00" }]
            props.admissionFromBinder = true
            props.enableNewAdmissionEdit = true
            tabletAdapter.admissionBook = [""]
            props.switchNewAdmission(true)
            harness.settle(editor)
            compare(find("backGround").source.toString(), "file:///" + applicationDirPath + "forms/Prescription/AV9.png")
            compare(find("pageAddress").text, "<b>B-12</b>")
            compare(find("pageAddress").textFormat, Text.PlainText)
            compare(find("timeStamp").text, "11/02/2026 08:15:00")
            verify(!find("previousButton").visible)
            verify(!find("nextButton").visible)
            verify(!find("newPageButton").visible)
        }

        function test_nothing_written_data() {
            return [
                { tag: "save draft", button: "saveDraftButton", text: "Nothing to save as draft" },
                { tag: "save and send", button: "saveSendButton", text: "Nothing to save & send" }
            ]
        }

        function test_nothing_written(data) {
            openBook(true)
            Pen.tap(find(data.button))
            compare(bubbleText(), data.text)
            compare(tabletAdapter.callCount("sendAdmissionBook"), 0)
        }

        function test_draft_sent_again_without_new_writing() {
            openBook(true)
            props.orderWasDraft = true
            Pen.tap(find("saveSendButton"))
            compare(tabletAdapter.callArgs("sendAdmissionBook"), ["0", true, false])
        }

        function test_outcomes_data() {
            return [
                { tag: "draft sent", button: "saveDraftButton", flag: false, args: ["1", false, false],
                  text: "Your order is sent successfully as draft" },
                { tag: "sent for approval", button: "saveSendButton", flag: false, args: ["0", false, false],
                  text: "Your order is sent successfully for approval" },
                { tag: "offline", button: "saveSendButton", flag: true, args: ["0", false, false],
                  text: "Your Admission is saved in the device and will be synced once internet is connected." }
            ]
        }

        function test_outcomes(data) {
            openBook(true)
            tabletAdapter.writingStarted = true
            tabletAdapter.showAdmissionNoInternetNotification(false)   // not this editor's
            compare(bubbleText(), "")
            Pen.tap(find(data.button))
            compare(tabletAdapter.callArgs("sendAdmissionBook"), data.args)
            verify(shell.window.loadingIndicatorVisible)
            tabletAdapter.showAdmissionNoInternetNotification(data.flag)
            compare(bubbleText(), data.text)
            tapBubble("bubbleSingleButton")
            verify(!editor.visible)
            compare(tabletAdapter.callCount("resetAdmissionBook"), 1)
            compare(tabletAdapter.callCount("discardAdmissionOrder"), 0)
        }

        function test_close_asks_and_cancel_keeps_the_book() {
            openBook(true)
            tabletAdapter.writingStarted = true
            Pen.tap(find("closeButton"))
            compare(bubbleText(), leaveText)
            compare(tabletAdapter.callArgs("keepCurrentInkPage"), [0])
            tapBubble("bubbleRejectButton")
            verify(editor.visible)
            Pen.tap(find("closeButton"))
            tapBubble("bubbleAcceptButton")
            verify(!editor.visible)
            compare(tabletAdapter.callArgs("discardAdmissionOrder"), [true])
        }

        function test_release_closes_only_while_awaiting() {
            openBook(true)
            tabletAdapter.writingStarted = true
            Pen.tap(find("closeButton"))
            shell.window.releaseBlockArea()
            verify(editor.visible)
            compare(bubbleText(), "")
            Pen.tap(find("saveSendButton"))
            shell.window.releaseBlockArea()
            verify(!editor.visible)
            compare(tabletAdapter.callCount("discardAdmissionOrder"), 0)
        }

        function test_print_needs_the_print_right_data() {
            return [
                { tag: "allowed", right: "X", shown: true },
                { tag: "not allowed", right: "N", shown: false }
            ]
        }

        function test_print_needs_the_print_right(data) {
            tabletAdapter.printerEnabled = 1
            openBook(true)
            tabletAdapter.accessRoles = { "NEWADMISSION": "X", "PRESCRIPLOCALPRINT": data.right }
            compare(find("printButton").visible, data.shown)
            // Even asked directly, the popup prints only with the right.
            find("_printPopup").visible = true
            compare(tabletAdapter.callArgs("keepCurrentInkPage"), [0])
            Pen.tap(harness.find(find("_printPopup"), "popup_yes_dButton"))
            compare(tabletAdapter.callCount("prepareCurrentAdmissionBookForPrint"), data.shown ? 1 : 0)
        }

        function test_forced_close_data() {
            return [
                { tag: "writable", writable: true, sends: true },
                { tag: "read-only", writable: false, sends: false }
            ]
        }

        function test_forced_close(data) {
            openBook(data.writable)
            tabletAdapter.writingStarted = true
            shell.window.forceCloseOpenedPrescriptionOrAdmission()
            compare(tabletAdapter.callCount("sendAdmissionBook"), data.sends ? 1 : 0)
            if (data.sends)
                compare(tabletAdapter.callArgs("sendAdmissionBook"), ["1", false, false])
            else
                verify(!editor.visible)
        }

        // A book the device could not store is not reported as saved: the editor stays open with
        // the book, and the next save is answered again.
        function test_book_not_stored_stays_open_data() {
            return [
                { tag: "draft", button: "saveDraftButton" },
                { tag: "send", button: "saveSendButton" }
            ]
        }

        function test_book_not_stored_stays_open(data) {
            openBook(true)
            tabletAdapter.writingStarted = true
            Pen.tap(find(data.button))
            tabletAdapter.admissionOrderNotSaved(false)
            compare(bubbleText(), "The admission could not be saved on the device. Your writing is still on the pages, please try again.")
            verify(!shell.window.loadingIndicatorVisible)
            tapBubble("bubbleSingleButton")
            verify(!shell.window.blockingAreaEnabled)
            verify(editor.visible)
            compare(tabletAdapter.callCount("resetAdmissionBook"), 0)
            compare(tabletAdapter.callCount("discardAdmissionOrder"), 0)
            Pen.tap(find(data.button))
            compare(tabletAdapter.callCount("sendAdmissionBook"), 2)
            tabletAdapter.showAdmissionNoInternetNotification(true)
            compare(bubbleText(), "Your Admission is saved in the device and will be synced once internet is connected.")
        }

        function test_nothing_sent_is_not_success() {
            openBook(true)
            tabletAdapter.writingStarted = true
            Pen.tap(find("saveSendButton"))
            tabletAdapter.admissionOrderNotSaved(true)
            compare(bubbleText(), "Nothing to save & send")
        }
    }
}
