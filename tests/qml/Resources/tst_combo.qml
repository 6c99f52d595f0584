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

    Component {
        id: pressCatcher
        MouseArea {
            property int pressCount: 0
            x: 50
            y: 700
            width: 200
            height: 80
            onPressed: ++pressCount
        }
    }

    Component {
        id: penCatcher
        RMMouseArea {
            property int clicks: 0
            width: 500
            height: 80
            onClicked: ++clicks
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
            compare(popup.mapToItem(combo, 0, 0).y, combo.height)
            compare(popup.mapToItem(combo, 0, 0).x, 0)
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

        // The open list lies over the window: a mouse press outside it closes it and still reaches
        // what it pressed; a click on the box closes it too, without opening it again.
        function test_mouse_outside_closes_and_goes_on() {
            var combo = createTemporaryObject(comboComponent, root)
            var below = createTemporaryObject(pressCatcher, root)
            mouseClick(combo)
            verify(combo.popupVisible)
            mouseClick(below)
            verify(!combo.popupVisible)
            compare(below.pressCount, 1)
            mouseClick(combo)
            verify(combo.popupVisible)
            mouseClick(combo)
            verify(!combo.popupVisible)
            compare(combo.currentIndex, -1)
        }

        // An entry under the list takes no pen tap while the list covers it.
        function test_list_covers_the_page_for_the_pen() {
            var combo = createTemporaryObject(comboComponent, root)
            var covered = createTemporaryObject(penCatcher, root, { x: 50, y: 140 })
            combo.popup.open()
            harness.settle(combo)
            Pen.tap(combo, combo.width / 2, combo.height + 1 + 40)
            compare(combo.currentIndex, 0)
            compare(covered.clicks, 0)
            Pen.tap(covered)
            compare(covered.clicks, 1)
        }

        function test_list_placement_data() {
            return [
                { tag: "room below", y: 50, entries: 3, expected: 50 + 80 },
                { tag: "above when no room below", y: 800, entries: 3, expected: 800 - (3 * 80 + 2) },
                { tag: "moved up when room on neither side", y: 400, entries: 9, expected: 1000 - (9 * 80 + 2) }
            ]
        }

        function test_list_placement(data) {
            var combo = createTemporaryObject(comboComponent, root, { y: data.y })
            var names = []
            for (var i = 0; i < data.entries; ++i)
                names.push("Entry " + i)
            combo.model = names
            combo.popup.open()
            tryCompare(combo.popup, "height", data.entries * 80 + 2)
            compare(combo.popup.mapToItem(root, 0, 0).y, data.expected)
            verify(combo.popup.mapToItem(root, 0, 0).y + combo.popup.height <= root.height)
            combo.popup.close()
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
