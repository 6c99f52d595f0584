import QtQuick 2.11
import QtTest 1.2
import RealFacadeHost 1.0
import EditorOrders 1.0

// From the pen to the care server through the real objects: the editors in the application's
// QML over the real facade, wired as the start-up wires it to its order manager, and a fake care
// server. The editors' buttons are touched, never tapped with the pen: a pen tap writes ink too.
Item {
    id: root
    width: 1404
    height: 1872

    TestCase {
        id: test
        name: "InkToOrder"
        when: windowShown

        property Item window: null
        property QtObject props: null
        property QtObject facade: null
        // The order files as they were when each order reached the server.
        property var filesAtOrder: []

        Connections {
            target: RealFacade
            onServerRequestReceived: {
                if (action === "createOrder")
                    test.filesAtOrder = test.filesAtOrder.concat([OrderDesk.orderFiles(RealFacade.dataDir)])
            }
        }

        function bubbleText() {
            var bubble = harness.find(window, "notificationBubble")
            return bubble.visible ? bubble.notificationBody : ""
        }

        function touch(item) {
            verify(item.visible && item.enabled, item.objectName)
            mouseClick(item)
        }

        // The pen hides the writing tools until 10 s after it was lifted; the toggle brings them
        // back at once, as a user does.
        function showTools(editor) {
            if (!editor.showUtils)
                touch(harness.find(editor, "toggleUtilsButton"))
            verify(editor.showUtils)
        }

        function folder(name) {
            return RealFacade.dataDir + name
        }

        function named(name, pattern) {
            return OrderDesk.files(folder(name)).filter(function(file) { return pattern.test(file) })
        }

        function orders() {
            return RealFacade.serverRequests("createOrder")
        }

        // Nurse "ann" logged in, printing off, resident P1 open, the paper types and their form
        // images; the tablet starts locked as after every start and she unlocks it. With serverUp
        // false the orders go to an address where nothing listens.
        function start(serverUp) {
            filesAtOrder = []
            tabletView.reset()
            RealFacade.prepare()
            var settings = { MACHINE_NO: "M-7", UUID_CODE: "4f1c2a7e-test", WIFI_MAC_ADDRESS: "02:00:00:00:00:01",
                             STORE_CODE: "S1", FACILITY_CODE: "F1", UNIT_CODE: "U1", USER_CODE: "U7",
                             USER_NAME: "ann", ROLE_GROUP_CODE: "NUR", PRINTER_ENABLED: "0" }
            if (serverUp) {
                verify(RealFacade.startServer())
                RealFacade.setServerReply("createOrder", {})
            } else {
                settings.MOBILE_URL = "https://127.0.0.1:1/api/index.php"
            }
            RealFacade.writeSession(
                [{ name: "ann", code: "U7", roleGroup: "NUR", roleCode: "NUR1", pin: "2468", password: "Secret#1" }],
                { NUR: { PRESCRIPWRITE: "X", NEWADMISSION: "X" } })
            verify(RealFacade.writeSettings(settings))
            window = RealFacade.start(root)
            verify(window !== null)
            facade = RealFacade.facade
            props = harness.find(window, "tabletWindowProperties")
            verify(RealFacade.loadPaperTypes())
            verify(OrderDesk.openResident(facade, RealFacade.dataDir))
            compare(facade.patientMetaData["patient_code"], "P1")
            verify(facade.screenLocked)
            facade.unlockScreen("2468")
            verify(!facade.screenLocked)
            compare(facade.accessRoles["PRESCRIPWRITE"], "X")
            compare(facade.printerEnabled, 0)
        }

        function cleanup() {
            window = null
            props = null
            facade = null
            RealFacade.stop()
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
            var editor = harness.find(window, "prescriptionEditor")
            props.writeNewPrescription()
            verify(editor.visible)
            compare(named("prescriptionOrders", /\.swbin$/).length, 1)
            OrderDesk.stroke(facade, 300, 600, 12)
            verify(facade.writingStarted)
            showTools(editor)
            touch(harness.find(editor, "saveSendButton"))
            tryVerify(function() { return bubbleText() !== "" }, 20000)
            compare(bubbleText(), data.text)
            harness.saveScreenshot(window, "prescription-editor-" + data.tag.replace(" ", "-"))
            var ink = OrderDesk.strokeText(300, 600, 12)
            if (data.up) {
                compare(orders().length, 1)
                compare(orders()[0].file_data, OrderDesk.uploadText(ink))
                compare(orders()[0].patient_code, "P1")
                var names = Object.keys(filesAtOrder[0])
                compare(names.length, 1)
                compare(filesAtOrder[0][names[0]], ink)
                tryVerify(function() { return OrderDesk.files(folder("prescriptionOrders")).length === 0 }, 10000)
            } else {
                compare(RealFacade.serverActions(), [])
                var sbin = named("prescriptionOrders", /\.sbin$/)
                compare(sbin.length, 1)
                compare(OrderDesk.readFile(folder("prescriptionOrders/") + sbin[0], false), ink)
                compare(named("prescriptionOrders", /\.bbin$/).length, 1)
                compare(named("prescriptionOrders", /\.mbin$/).length, 1)
                compare(named("prescriptionOrders", /\.swbin$|\.lock$/).length, 0)
            }
            touch(harness.find(window, "bubbleSingleButton"))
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
            var editor = harness.find(window, "admissionEditor")
            props.createNewAdmission()
            tryVerify(function() { return editor.visible }, 20000)
            OrderDesk.stroke(facade, 200, 500, 8)
            showTools(editor)
            touch(harness.find(editor, "newPageButton"))
            compare(editor.pageIndex, 1)
            OrderDesk.stroke(facade, 200, 900, 8)
            showTools(editor)
            touch(harness.find(editor, data.button))
            tryVerify(function() { return bubbleText() !== "" }, 30000)
            compare(bubbleText(), data.text)
            harness.saveScreenshot(window, "admission-editor-" + data.tag)
            var inks = [OrderDesk.strokeText(200, 500, 8), OrderDesk.strokeText(200, 900, 8)]
            if (data.up) {
                compare(orders().length, 2)
                for (var i = 0; i < 2; ++i) {
                    compare(orders()[i].file_data, OrderDesk.uploadText(inks[i]))
                    compare(orders()[i].is_draft, data.draft)
                }
                // When the first page went out, the book held both pages with their ink committed.
                var files = filesAtOrder[0]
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
                compare(RealFacade.serverActions(), [])
                var stored = named("admissionOrders", /\.ajbin$/)
                compare(stored.length, 1)
                var saved = JSON.parse(OrderDesk.readFile(folder("admissionOrders/") + stored[0], true))
                compare(saved.bookData.length, 2)
                for (var q = 0; q < 2; ++q) {
                    var file = saved.bookData[q].ink_File
                    compare(OrderDesk.readFile(folder("admissionOrders/") + file.substring(file.lastIndexOf("/") + 1), false), inks[q])
                }
                compare(named("admissionOrders", /\.swbin$/).length, 0)
            }
            touch(harness.find(window, "bubbleSingleButton"))
            verify(!editor.visible)
        }
    }
}
