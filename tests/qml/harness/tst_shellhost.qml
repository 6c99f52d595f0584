import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0

// The shell host that page tests share across their functions: reset() leaves the shell as a
// newly built one, whatever a test left up, or says that it cannot.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "ShellHost"
        when: windowShown

        // What a test can see of the shell: its layers, the page and the own properties of the
        // shell, its state object, its keyboard and its editors.
        function seen() {
            var w = shell.window
            return {
                page: shell.page,
                layers: ["notificationBubble", "loadingIndicator", "blockingArea", "yomokeyboard", "lockLoader",
                         "batteryWarning"].map(function(name) { return harness.find(w, name).visible }),
                window: harness.ownProperties(w),
                windowProperties: harness.ownProperties(shell.windowProperties),
                keyboard: harness.ownProperties(harness.find(w, "yomokeyboard")),
                prescriptionEditor: harness.ownProperties(w.prescriptionEditor),
                admissionEditor: harness.ownProperties(w.admissionEditor),
                editorsShown: [w.prescriptionEditor.visible, w.admissionEditor.visible]
            }
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            shell.start()
        }

        function cleanup() {
            shell.stop()
            harness.takeQmlWarnings()
        }

        function test_reset_leaves_a_new_shell_data() {
            return [
                { tag: "main window loaded", leave: function(w, p) { tabletAdapter.residentlistReady() } },
                { tag: "prescription editor open", leave: function(w, p) {
                    p.enablePrescriptionEdit = true
                    p.selectedPageInfoCode = "PI9"
                    p.selectedPrescriptionIndex = 2
                    p.switchPresciptionEditor(false, true, "", true, 5)
                } },
                { tag: "admission editor open", leave: function(w, p) {
                    p.admissionFromBinder = true
                    tabletAdapter.admissionBookRendered(0)
                } },
                { tag: "question with callbacks", leave: function(w, p) {
                    p.showMessage(false, "Leave?", true, false)
                    p.acceptCallback = function() {}
                    p.button1Text = "Ok"
                    p.centerMiddle = true
                } },
                { tag: "coach marks", leave: function(w, p) { p.startCoachMark(); p.coachMarkIndex = 3 } },
                { tag: "loading and blocked", leave: function(w, p) {
                    w.loadingIndicatorVisible = true
                    w.blockingAreaEnabled = true
                    w.openedPrescriptionOrAdmission = true
                } },
                { tag: "keyboard up and shifted", leave: function(w, p) {
                    p.setYomoKeyboardVisible(true)
                    var keyboard = harness.find(w, "yomokeyboard")
                    keyboard.page = 1
                    keyboard.hasCaps = true
                } },
                { tag: "list changed in place", leave: function(w, p) { p.bookPagesData.push({ page_no: 1 }) } }
            ]
        }

        function test_reset_leaves_a_new_shell(data) {
            var editors = [shell.window.prescriptionEditor, shell.window.admissionEditor]
            data.leave(shell.window, shell.windowProperties)
            shell.reset()
            verify(shell.window.prescriptionEditor !== editors[0], "the prescription editor is built anew")
            verify(shell.window.admissionEditor !== editors[1], "the admission editor is built anew")
            tabletAdapter.reset()
            tabletView.reset()
            var after = seen()
            shell.start() // a new shell in its place
            var fresh = seen()
            for (var part in fresh)
                compare(JSON.stringify(after[part]), JSON.stringify(fresh[part]), part)
        }

        function test_reset_refuses_a_layer_it_cannot_close() {
            tabletAdapter.deviceRestarting("is restarting...")
            var refusal = ""
            try {
                shell.reset()
            } catch (e) {
                refusal = e.message
            }
            verify(refusal.indexOf("masterPopupVisible") >= 0, refusal)
        }
    }
}
