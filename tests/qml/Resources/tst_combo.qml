import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "qrc:/Resources"

Item {
    id: root
    width: 800
    height: 1000

    Component {
        id: comboComponent
        CanvasComboBox {
            x: 50
            y: 50
            width: 500
            height: 80
            model: ["North", "South", "East"]
        }
    }

    SignalSpy {
        id: activatedSpy
        signalName: "activated"
    }

    TestCase {
        name: "CanvasComboBox"
        when: windowShown

        function init() {
            tabletAdapter.reset()
            activatedSpy.clear()
        }

        function test_nothing_selected_at_start_and_after_model_changes() {
            var combo = createTemporaryObject(comboComponent, root)
            compare(combo.currentIndex, -1)
            compare(combo.displayText, "")
            combo.currentIndex = 1
            combo.model = ["A", "B"]
            compare(combo.currentIndex, -1)
            combo.model = []
            combo.model = ["C"]
            compare(combo.currentIndex, -1)
        }

        function test_pen_opens_chooses_and_closes() {
            var combo = createTemporaryObject(comboComponent, root)
            activatedSpy.target = combo
            Pen.tap(combo)
            verify(combo.popupVisible)
            var popup = harness.find(combo, "comboPopup")
            compare(popup.y, combo.height)
            compare(popup.width, combo.width)
            tryVerify(function() { return combo.popup.contentItem.contentItem.children.length >= 3 })
            harness.settle(combo)
            var entry = combo.popup.contentItem.itemAtIndex ? combo.popup.contentItem.itemAtIndex(1)
                                                             : combo.popup.contentItem.contentItem.children[1]
            Pen.tap(entry)
            compare(combo.currentIndex, 1)
            compare(combo.displayText, "South")
            compare(activatedSpy.count, 1)
            compare(activatedSpy.signalArguments[0][0], 1)
            verify(!combo.popupVisible)
            Pen.tap(combo)
            verify(combo.popupVisible)
            Pen.tap(combo)
            verify(!combo.popupVisible)
        }

        function test_pen_can_be_switched_off() {
            var combo = createTemporaryObject(comboComponent, root, { penClickEnabled: false })
            Pen.tap(combo)
            verify(!combo.popupVisible)
        }

        function test_long_list_fits_the_window() {
            var combo = createTemporaryObject(comboComponent, root)
            var names = []
            for (var i = 0; i < 60; ++i)
                names.push("Unit " + i)
            combo.model = names
            combo.popup.open()
            verify(combo.popup.height <= root.height - 12)
            verify(combo.popup.contentItem.contentHeight > combo.popup.height)
            combo.popup.close()
        }
    }
}
