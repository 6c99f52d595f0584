import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import DevicePageFiles 1.0
import "qrc:/Resources"

// The dialogs of the prescription editor, opened from the editor in the real shell.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    Component {
        id: printQuestionComponent
        RMPrintNotification {
            visible: false
        }
    }

    TestCase {
        name: "EditorDialogs"
        when: windowShown

        property Item editor: null
        property QtObject props: null

        function find(name) {
            return harness.find(editor, name)
        }

        function record(n, print) {
            return { "username": "User " + n, "page_trn_dt": "2026-12-0" + n + " 10:00:00",
                     "dt_upload": "2026-12-0" + n + " 10:05:00", "dt_print": print,
                     "unit_name": "North", "trn_status": "Uploaded" }
        }

        function records(count) {
            var list = []
            for (var i = 1; i <= count; ++i)
                list.push(record(i, "2026-12-0" + i + " 11:00:00"))
            return list
        }

        function openEditor(pageInfoCode) {
            props.selectedPageInfoCode = pageInfoCode
            props.selectedPageCrclData = "42 ml/min"
            props.enablePrescriptionEdit = true
            props.switchPresciptionEditor(false, true, "", false, 1)
            harness.settle(editor)
        }


        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            tabletAdapter.facilityBlankPaperVersionCode = "V1"
            tabletAdapter.printerEnabled = 0
            tabletAdapter.accessRoles = { "PRESCRIPWRITE": "X" }
            tabletAdapter.setAnswer("getBlankPaperPath", "forms/Prescription/blank.png")
            verify(PageImages.writePage(applicationDirPath + "forms/Prescription/blank.png", 0))
            // Header padding as the facade does it, visibly: blanks up to 14 characters.
            tabletAdapter.setAnswer("getEqualWidthText", function(text) {
                while (text.length < 14)
                    text += " "
                return text
            })
            shell.start()
            props = shell.windowProperties
            editor = harness.find(shell.window, "prescriptionEditor")
        }

        function cleanup() {
            shell.stop()
        }

        function test_history_paging_data() {
            return [
                { tag: "four records", count: 4, forward: false },
                { tag: "five records", count: 5, forward: true }
            ]
        }

        function test_history_paging(data) {
            tabletAdapter.orderTransactionHistory = records(data.count)
            openEditor("PIC1")
            Pen.tap(find("historyButton"))
            var bubble = find("historyBubble")
            verify(bubble.visible)
            compare(tabletAdapter.callArgs("renderCurrentPrescriptionPage"), ["PIC1", true])
            var header = find("historyHeader")
            var list = find("historyList")
            compare(list.count, data.count)
            compare(header.canGoBack, false)
            compare(header.canGoForward, data.forward)
            compare(harness.find(header, "pageForwardArrow").opacity, data.forward ? 1.0 : 0.5)
            harness.saveScreenshot(shell.window, "history-bubble-" + data.count)
            Pen.tap(harness.find(header, "pageForwardArrow"))
            compare(header.first, data.forward ? 4 : 0)
            if (!data.forward)
                return
            compare(tabletAdapter.callCount("interruptIdle") > 0, true)
            // The fifth record is in view.
            var fifth = null
            var kids = list.contentItem.children
            for (var i = 0; i < kids.length; ++i) {
                var t = harness.find(kids[i], "historyRecord")
                if (t && t.text.indexOf("User 5") === 0)
                    fifth = kids[i]
            }
            verify(fifth !== null)
            verify(fifth.y + fifth.height <= list.contentY + list.height + 1)
            verify(fifth.y >= list.contentY - 1)
            verify(header.canGoBack)
            Pen.tap(harness.find(header, "pageBackArrow"))
            compare(header.first, 0)
            compare(list.contentY, 0)
        }

        function test_history_record_text() {
            var r = record(1, "")
            r.username = ""
            r.unit_name = "<b>North</b>"
            tabletAdapter.orderTransactionHistory = [r]
            openEditor("PIC1")
            Pen.tap(find("historyButton"))
            var text = find("historyRecord")
            compare(text.text, "-  written the order\n"
                    + "Written Time   :   2026-12-01 10:00:00\n"
                    + "Upload Time    :   2026-12-01 10:05:00\n"
                    + "Print Time    :   -\n"
                    + "Upload Unit    :   <b>North</b>\n"
                    + "Device Status  :   Uploaded")
            compare(text.textFormat, Text.PlainText)
        }

        // A new page has no history, even while the facade still holds an earlier page's.
        function test_history_of_a_new_page_is_empty() {
            tabletAdapter.orderTransactionHistory = records(3)
            openEditor("")
            Pen.tap(find("historyButton"))
            compare(find("historyList").count, 0)
            Pen.tap(harness.find(find("historyHeader"), "dialogCloseArea"))
            verify(!find("historyBubble").visible)
        }

        function test_resident_information_data() {
            return [
                { tag: "with birth date", meta: { "patient_name": "Brown, Ann", "patient_birth_dt": "01/02/1940" },
                  age: "86", text: "Resident Name : Brown, Ann\nAge                        : 86  Years\nCrCl value           : 42 ml/min\n" },
                { tag: "without birth date", meta: { "patient_name": "<u>Smith</u>" },
                  age: "N/A", text: "Resident Name : <u>Smith</u>\nAge                        : N/A  Years\nCrCl value           : 42 ml/min\n" }
            ]
        }

        function test_resident_information(data) {
            tabletAdapter.patientMetaData = data.meta
            tabletAdapter.operatingOrderAllergies = ["Penicillin", "<b>Latex</b>"]
            tabletAdapter.setAnswer("getResidentAge", function(birth) { return birth === "01/02/1940" ? "86" : "?" })
            tabletAdapter.userIsDoctor = true
            openEditor("PIC1")
            var bubble = find("residentInfoBubble")
            verify(bubble.visible)
            var text = harness.find(bubble, "residentInfoText")
            compare(text.text, data.text)
            compare(text.textFormat, Text.PlainText)
            compare(editor.residentAge, data.age)
            var allergy = harness.find(bubble, "allergyText")
            compare(allergy.textFormat, Text.PlainText)
            compare(harness.find(bubble, "allergyList").count, 2)
            // Each allergy is a white dot and its white text, without a frame around it.
            compare(allergy.text, "Penicillin")
            compare(String(allergy.color), "#ffffff")
            compare(allergy.font.pixelSize, 35)
            var dot = harness.find(bubble, "allergyNotch")
            verify(dot, "allergyNotch")
            compare([dot.width, dot.height, dot.radius, String(dot.color)], [10, 10, 5, "#ffffff"])
            verify(dot.x + dot.width < allergy.x)
            compare(allergy.parent.border, undefined)
            harness.saveScreenshot(shell.window, "resident-info-bubble")
            Pen.tap(harness.find(bubble, "residentInfoCloseButton"))
            verify(!bubble.visible)
        }

        function test_guidelines_numbering() {
            tabletAdapter.instructionData = ["Write clearly", "<b>Never</b> abbreviate units"]
            tabletAdapter.rxInstructionData = [{ "prohibitText": "Do not use", "correctText": "Use instead" },
                                               { "prohibitText": "U", "correctText": "unit" }]
            openEditor("PIC1")
            Pen.tap(find("instructionButton"))
            var dialog = find("instructionDialog")
            verify(dialog.visible)
            harness.settle(dialog)
            var numbers = [], texts = []
            var collect = function(item) {
                if (item.objectName === "instructionNumber")
                    numbers.push(item.text)
                if (item.objectName === "instructionText")
                    texts.push(item.text)
                for (var i = 0; i < item.children.length; ++i)
                    collect(item.children[i])
            }
            collect(dialog)
            compare(numbers, ["1.   ", "2.   "])
            compare(texts, ["Write clearly", "<b>Never</b> abbreviate units"])
            compare(harness.find(dialog, "instructionText").textFormat, Text.PlainText)
            compare(harness.find(dialog, "prohibitText").text, "Do not use")
            harness.saveScreenshot(shell.window, "guidelines-dialog")
        }

        function fillLuCodes() {
            var rows = []
            for (var i = 1; i <= 8; ++i)
                rows.push({ id: String(i), code: "10" + i, desc: "Description " + i })
            rows.push({ id: "9", code: "205", desc: "Long " + new Array(120).join("word ") })
            rows.push({ id: "10", code: "300", desc: "<i>Renal</i> dose" })
            tabletAdapter.setModelRows("luCodeModel", rows)
        }

        function test_lu_search_sort_and_paging() {
            fillLuCodes()
            openEditor("PIC1")
            Pen.tap(find("luCodeButton"))
            var dialog = find("luDialog")
            verify(dialog.visible)
            var list = harness.find(dialog, "luList")
            var header = harness.find(dialog, "luHeader")
            compare(list.count, 10)
            verify(header.canGoForward)
            Pen.tap(harness.find(header, "pageForwardArrow"))
            compare(header.first, 6)
            // Typing returns the list to its first row and filters it, ignoring case.
            var search = harness.find(dialog, "luSearchField")
            search.text = "RENAL"
            compare(header.first, 0)
            compare(tabletAdapter.callArgs("luSearchEventHandler"), ["RENAL"])
            compare(list.count, 1)
            search.text = ""
            compare(list.count, 10)
            // Sort: ascending code order first, descending after one tap.
            compare(tabletAdapter.luCodeProxyModel.data(tabletAdapter.luCodeProxyModel.index(0, 1)), "101")
            Pen.tap(harness.find(dialog, "luSortButton"))
            compare(tabletAdapter.luDescendSorting, true)
            compare(tabletAdapter.luCodeProxyModel.data(tabletAdapter.luCodeProxyModel.index(0, 1)), "300")
            harness.saveScreenshot(shell.window, "lu-dialog")
            // Closing empties the search.
            search.text = "205"
            Pen.tap(harness.find(header, "dialogCloseArea"))
            verify(!dialog.visible)
            compare(search.text, "")
            compare(tabletAdapter.callArgs("luSearchEventHandler"), [""])
        }

        function test_lu_view_more_and_less() {
            fillLuCodes()
            openEditor("PIC1")
            Pen.tap(find("luCodeButton"))
            var dialog = find("luDialog")
            harness.find(dialog, "luSearchField").text = "Long"
            var list = harness.find(dialog, "luList")
            harness.settle(list)
            var more = harness.find(list, "luViewMore")
            verify(more.visible)
            var desc = harness.find(list, "luDesc")
            compare(desc.textFormat, Text.PlainText)
            verify(desc.truncated)
            Pen.tap(desc)
            verify(!list.visible)
            var detail = harness.find(dialog, "luDetail")
            verify(detail.visible)
            compare(harness.find(dialog, "luDetailCode").text, "#205")
            compare(harness.find(dialog, "luDetailText").textFormat, Text.PlainText)
            harness.saveScreenshot(shell.window, "lu-dialog-detail")
            Pen.tap(harness.find(dialog, "luDetailArea"))
            verify(list.visible)
            verify(!detail.visible)
        }

        // Each showing starts from the facade's stored choices: marks changed and then cancelled
        // are gone the next time, and Submit stores what is shown, never an earlier showing's marks.
        function test_print_question_marks_come_from_the_facade_data() {
            return [
                { tag: "print, ask", print: 1, remember: 0 },
                { tag: "print, remember", print: 1, remember: 1 },
                { tag: "no print, ask", print: 0, remember: 0 },
                { tag: "no print, remember", print: 0, remember: 1 }
            ]
        }

        function test_print_question_marks_come_from_the_facade(data) {
            tabletAdapter.printPrescription = data.print
            tabletAdapter.showPrintOrderDialog = data.remember
            var question = createTemporaryObject(printQuestionComponent, root)
            var copy = harness.find(question, "printCopyBox")
            var dontAsk = harness.find(question, "dontAskBox")
            question.visible = true
            compare(copy.checked, data.print === 1)
            compare(dontAsk.checked, data.remember === 1)
            Pen.tap(copy)
            Pen.tap(dontAsk)
            compare(copy.checked, data.print !== 1)
            Pen.tap(harness.find(question, "printCancelButton"))
            question.visible = false
            compare(tabletAdapter.callCount("changePrintPrescriptionSetting"), 0)
            compare(tabletAdapter.callCount("changeShowPrintOrderDialog"), 0)

            question.visible = true
            compare(copy.checked, data.print === 1)
            compare(dontAsk.checked, data.remember === 1)
            Pen.tap(harness.find(question, "printSubmitButton"))
            compare(tabletAdapter.callArgs("changePrintPrescriptionSetting"), [data.print === 1])
            compare(tabletAdapter.callArgs("changeShowPrintOrderDialog"), [data.remember === 1])

            // A choice stored meanwhile is what the next showing starts from.
            question.visible = false
            tabletAdapter.printPrescription = 1 - data.print
            question.visible = true
            compare(copy.checked, data.print !== 1)
        }

        function test_print_question_bubble() {
            tabletAdapter.printerEnabled = 1
            tabletAdapter.printPrescription = 1
            tabletAdapter.defaultPrinterObj = { "tag_name": "Ward A" }
            tabletAdapter.accessRoles = { "PRESCRIPWRITE": "X", "PRESCRIPLOCALPRINT": "X" }
            openEditor("PIC1")
            tabletAdapter.writingStarted = true
            Pen.tap(find("saveSendButton"))
            var question = find("printQuestion")
            verify(question.visible)
            var copy = harness.find(question, "printCopyBox")
            compare(copy.text, "Print a copy on Local Printer \"Ward A\"")
            verify(copy.checked)
            verify(!harness.find(question, "dontAskBox").checked)
            Pen.tap(harness.find(question, "dontAskBox"))
            Pen.tap(copy)
            Pen.tap(harness.find(question, "printSubmitButton"))
            compare(tabletAdapter.callArgs("changePrintPrescriptionSetting"), [false])
            compare(tabletAdapter.callArgs("changeShowPrintOrderDialog"), [true])
        }
    }
}
