import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import EditorOrders 1.0
import DevicePageFiles 1.0

// From the pen to the care server: the editors in the real shell, a real order manager behind
// the stand-in facade, and a fake care server. The editors' buttons are touched, never tapped
// with the pen: a pen tap writes ink too.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "InkToOrder"
        when: windowShown

        property QtObject props: null

        function bubbleText() {
            var bubble = harness.find(shell.window, "notificationBubble")
            return bubble.visible ? bubble.notificationBody : ""
        }

        function touch(item) {
            verify(item.visible && item.enabled, item.objectName)
            mouseClick(item)
        }

        function named(folder, pattern) {
            return OrderDesk.files(folder).filter(function(name) { return pattern.test(name) })
        }

        // A desk with the form images the editors show.
        function start(serverUp) {
            verify(OrderDesk.start(serverUp))
            var forms = applicationDirPath + "forms/Prescription/"
            verify(PageImages.writePage(forms + "blank.png", 0) && PageImages.writePage(forms + "adm1.png", 1)
                   && PageImages.writePage(forms + "adm2.png", 2))
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            tabletAdapter.facilityBlankPaperVersionCode = "V1"
            tabletAdapter.accessRoles = { "PRESCRIPWRITE": "X", "NEWADMISSION": "X" }
            tabletAdapter.patientMetaData = { "patient_code": "P1" }
            tabletAdapter.setAnswer("getBlankPaperPath", "forms/Prescription/blank.png")
            tabletAdapter.printerEnabled = 0
            tabletAdapter.admissionPaper1 = "adm1.png"
            tabletAdapter.admissionPaper2 = "adm2.png"
            shell.start()
            props = shell.windowProperties
        }

        function cleanup() {
            shell.stop()
            OrderDesk.stop()
        }

        function test_prescription_data() {
            return [
                { tag: "server up", up: true, text: "Prescription saved successfully" },
                { tag: "server down", up: false,
                  text: "Your Prescription is saved in the device and will be synced once internet is connected." }
            ]
        }

        function test_prescription(data) {
            start(data.up)
            var editor = harness.find(shell.window, "prescriptionEditor")
            props.writeNewPrescription()
            verify(editor.visible)
            compare(named("prescriptionOrders", /\.swbin$/).length, 1)
            OrderDesk.stroke(300, 600, 12)
            verify(tabletAdapter.writingStarted)
            touch(harness.find(editor, "saveSendButton"))
            tryVerify(function() { return bubbleText() !== "" }, 20000)
            compare(bubbleText(), data.text)
            harness.saveScreenshot(shell.window, "prescription-editor-" + data.tag.replace(" ", "-"))
            var ink = OrderDesk.strokeText(300, 600, 12)
            if (data.up) {
                compare(OrderDesk.requestCount(), 1)
                compare(OrderDesk.requestAction(0), "createOrder")
                compare(OrderDesk.requestItem(0, "file_data"), OrderDesk.uploadText(ink))
                compare(OrderDesk.requestItem(0, "patient_code"), "P1")
                var sent = OrderDesk.filesAtRequest(0)
                var names = Object.keys(sent)
                compare(names.length, 1)
                compare(sent[names[0]], ink)
                tryVerify(function() { return OrderDesk.files("prescriptionOrders").length === 0 }, 10000)
            } else {
                compare(OrderDesk.requestCount(), 0)
                var sbin = named("prescriptionOrders", /\.sbin$/)
                compare(sbin.length, 1)
                compare(OrderDesk.readFile("prescriptionOrders", sbin[0], false), ink)
                compare(named("prescriptionOrders", /\.bbin$/).length, 1)
                compare(named("prescriptionOrders", /\.mbin$/).length, 1)
                compare(named("prescriptionOrders", /\.swbin$|\.lock$/).length, 0)
            }
            touch(harness.find(shell.window, "bubbleSingleButton"))
            verify(!editor.visible)
        }

        function test_admission_book_data() {
            return [
                { tag: "sent", button: "saveSendButton", up: true, draft: "0",
                  text: "Your order is sent successfully for approval" },
                { tag: "draft", button: "saveDraftButton", up: true, draft: "1",
                  text: "Your order is sent successfully as draft" },
                { tag: "offline", button: "saveSendButton", up: false, draft: "0",
                  text: "Your Admission is saved in the device and will be synced once internet is connected." }
            ]
        }

        function test_admission_book(data) {
            start(data.up)
            var editor = harness.find(shell.window, "admissionEditor")
            props.createNewAdmission()
            tryVerify(function() { return editor.visible }, 20000)
            OrderDesk.stroke(200, 500, 8)
            touch(harness.find(editor, "newPageButton"))
            compare(editor.pageIndex, 1)
            OrderDesk.stroke(200, 900, 8)
            touch(harness.find(editor, data.button))
            tryVerify(function() { return bubbleText() !== "" }, 30000)
            compare(bubbleText(), data.text)
            harness.saveScreenshot(shell.window, "admission-editor-" + data.tag)
            var inks = [OrderDesk.strokeText(200, 500, 8), OrderDesk.strokeText(200, 900, 8)]
            if (data.up) {
                compare(OrderDesk.requestCount(), 2)
                for (var i = 0; i < 2; ++i) {
                    compare(OrderDesk.requestAction(i), "createOrder")
                    compare(OrderDesk.requestItem(i, "file_data"), OrderDesk.uploadText(inks[i]))
                    compare(OrderDesk.requestItem(i, "is_draft"), data.draft)
                }
                // When the first page went out, the book held both pages with their ink committed.
                var files = OrderDesk.filesAtRequest(0)
                var book = null
                for (var name in files) {
                    if (/\.ajbin$/.test(name))
                        book = JSON.parse(files[name])
                }
                verify(book !== null)
                compare(book.bookData.length, 2)
                for (var p = 0; p < 2; ++p) {
                    var inkFile = book.bookData[p].ink_File
                    compare(files["admissionOrders/" + inkFile.substring(inkFile.lastIndexOf("/") + 1)], inks[p])
                }
            } else {
                compare(OrderDesk.requestCount(), 0)
                var stored = named("admissionOrders", /\.ajbin$/)
                compare(stored.length, 1)
                var saved = JSON.parse(OrderDesk.readFile("admissionOrders", stored[0], true))
                compare(saved.bookData.length, 2)
                for (var q = 0; q < 2; ++q) {
                    var file = saved.bookData[q].ink_File
                    compare(OrderDesk.readFile("admissionOrders", file.substring(file.lastIndexOf("/") + 1), false), inks[q])
                }
                compare(named("admissionOrders", /\.swbin$/).length, 0)
            }
            touch(harness.find(shell.window, "bubbleSingleButton"))
            verify(!editor.visible)
        }
    }
}
