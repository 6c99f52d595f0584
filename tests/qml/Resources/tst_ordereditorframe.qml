import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "qrc:/Resources"

// The frame the order editors extend: its side buttons, the print question and popup, the guard
// beneath the dialogs and the keeping of the ink whenever something comes up over the page.
Item {
    id: root
    width: 1404
    height: 1872

    Component {
        id: frameComponent
        OrderEditorFrame {
            anchors.fill: parent
            cloudIcon: "qrc:/Resources/icons/cloud_active.png"
        }
    }

    SignalSpy {
        id: inkSpy
        signalName: "keepInkRequested"
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        name: "OrderEditorFrame"
        when: windowShown

        function init() {
            tabletAdapter.reset()
            inkSpy.clear()
            spy.clear()
        }

        function cleanup() {
            compare(harness.takeQmlWarnings(), [])
        }

        function makeFrame(properties) {
            var frame = createTemporaryObject(frameComponent, root, properties || {})
            inkSpy.target = frame
            return frame
        }

        function part(frame, name) {
            return harness.find(frame, name)
        }

        function test_print_button_needs_printer_and_permission_data() {
            return [
                { tag: "printer and permission", printerEnabled: true, printAllowed: true, shown: true },
                { tag: "no printer", printerEnabled: false, printAllowed: true, shown: false },
                { tag: "no permission", printerEnabled: true, printAllowed: false, shown: false }
            ]
        }

        function test_print_button_needs_printer_and_permission(data) {
            var frame = makeFrame({ printerEnabled: data.printerEnabled, printAllowed: data.printAllowed })
            compare(part(frame, "printButton").visible, data.shown)
        }

        function test_print_popup_keeps_the_ink_and_prints_only_when_allowed_data() {
            return [
                { tag: "allowed", allowed: true, prints: 1 },
                { tag: "withdrawn while open", allowed: false, prints: 0 }
            ]
        }

        function test_print_popup_keeps_the_ink_and_prints_only_when_allowed(data) {
            var frame = makeFrame({ printerEnabled: true, printAllowed: true })
            spy.signalName = "printAccepted"
            spy.target = frame
            Pen.tap(part(frame, "printButton"))
            var popup = part(frame, "_printPopup")
            verify(popup.visible)
            verify(frame.dialogVisible)
            compare(inkSpy.count, 1)
            frame.printAllowed = data.allowed
            Pen.tap(part(popup, "popup_yes_dButton"))
            verify(!popup.visible)
            compare(spy.count, data.prints)
        }

        function test_print_question_keeps_the_ink_and_reports_the_answer() {
            var frame = makeFrame()
            spy.signalName = "printAnswered"
            spy.target = frame
            frame.askToPrint()
            var question = part(frame, "printQuestion")
            verify(question.visible)
            compare(inkSpy.count, 1)
            Pen.tap(part(question, "printCancelButton"))
            verify(!question.visible)
            compare(spy.count, 0)

            frame.askToPrint()
            compare(inkSpy.count, 2)
            Pen.tap(part(question, "printSubmitButton"))
            compare(spy.count, 1)
            // Sending hides the question.
            frame.hidePrintQuestion()
            verify(!question.visible)
        }

        function test_touch_outside_the_dialogs_closes_them() {
            var frame = makeFrame()
            spy.signalName = "dialogsDismissed"
            spy.target = frame
            var guard = part(frame, "dialogGuard")
            verify(!guard.visible)
            frame.ownDialogsVisible = true
            verify(guard.visible)
            frame.askToPrint()
            Pen.tapAt(20, 1800)
            verify(!part(frame, "printQuestion").visible)
            compare(spy.count, 1)
        }

        function test_screen_lock_keeps_the_ink_only_while_shown_data() {
            return [
                { tag: "shown", shown: true, keeps: 1 },
                { tag: "hidden", shown: false, keeps: 0 }
            ]
        }

        function test_screen_lock_keeps_the_ink_only_while_shown(data) {
            var frame = makeFrame({ visible: data.shown })
            frame.screenLocked = true
            compare(inkSpy.count, data.keeps)
            frame.screenLocked = false
            compare(inkSpy.count, data.keeps)
        }

        function test_side_buttons() {
            var frame = makeFrame({ canGoBack: false, canGoForward: true })
            spy.signalName = "nextClicked"
            spy.target = frame
            verify(!part(frame, "previousButton").enabled)
            Pen.tap(part(frame, "nextButton"))
            compare(spy.count, 1)
            frame.navigationShown = false
            verify(!part(frame, "nextButton").visible)

            Pen.tap(part(frame, "toggleUtilsButton"))
            verify(!frame.showUtils)
            // Showing the frame again brings the utilities back and closes what was open.
            frame.askToPrint()
            frame.visible = false
            verify(!part(frame, "printQuestion").visible)
            frame.visible = true
            verify(frame.showUtils)
            compare(part(frame, "cloudIcon").source, "qrc:/Resources/icons/cloud_active.png")
        }
    }
}
