import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "qrc:/Resources"

// Check box, settings row, drawer entry and drawer.
Item {
    id: root
    width: 1000
    height: 800

    Component {
        id: checkComponent
        RMCheckBox {
            text: "Print a copy"
        }
    }
    Component {
        id: settingsComponent
        SettingsItem {
            width: 800
            height: 100
            headerText: "Auto Update"
            subHeaderText: "<b>on</b>"
        }
    }
    Component {
        id: entryComponent
        RMDrawerListItem {
            text: "Resident"
            iconSource: "qrc:/Resources/icons/menu_resident.svg"
            itemIndex: 1
        }
    }
    Component {
        id: drawerComponent
        RMFluidDrawer {
            height: 600
        }
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        name: "SmallWidgets"
        when: windowShown

        function init() {
            tabletAdapter.reset()
            spy.clear()
        }

        function test_check_box_toggles_once_per_tap_data() {
            return [{ tag: "pen", pen: true }, { tag: "touch", pen: false }]
        }

        function test_check_box_toggles_once_per_tap(data) {
            var box = createTemporaryObject(checkComponent, root)
            spy.target = box
            spy.signalName = "toggled"
            if (data.pen)
                Pen.tap(box)
            else
                mouseClick(box)
            verify(box.checked)
            compare(spy.count, 1)
            verify(harness.find(box, "checkMark").visible)
            compare(harness.find(box, "checkMark").source, "qrc:/Resources/icons/checkmark_black.png")
            box.textColorBlack = false
            compare(harness.find(box, "checkMark").source, "qrc:/Resources/icons/checkmark.png")
        }

        function test_check_box_partial_state_shows_a_bar() {
            var box = createTemporaryObject(checkComponent, root, { tristate: true, checkState: Qt.PartiallyChecked })
            verify(harness.find(box, "partialMark").visible)
            verify(!harness.find(box, "checkMark").visible)
        }

        function test_settings_row_switch() {
            var row = createTemporaryObject(settingsComponent, root, { itemContainSwitch: true, switchState: false })
            spy.target = row
            spy.signalName = "switchToggled"
            var control = harness.find(row, "settingsItemSwitch")
            verify(control.visible)
            verify(!harness.find(row, "settingsItemBusy").visible)
            Pen.tap(control)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], true)
            row.switchClickable = false
            Pen.tap(control)
            compare(spy.count, 1)
        }

        function test_settings_row_busy_and_disabled() {
            var row = createTemporaryObject(settingsComponent, root, { isLoading: true })
            verify(harness.find(row, "settingsItemBusy").visible)
            verify(!harness.find(row, "settingsItemSwitch").visible)
            row.enabled = false
            compare(row.opacity, 0.5)
        }

        function test_drawer_entry_current_and_narrow() {
            var entry = createTemporaryObject(entryComponent, root, { width: 275, listCurrentIndex: 1 })
            var label = harness.find(entry, "drawerItemLabel")
            verify(entry.current)
            verify(label.visible)
            verify(Qt.colorEqual(label.color, "black"))
            entry.listCurrentIndex = 0
            verify(Qt.colorEqual(label.color, "grey"))
            entry.width = 150
            verify(!label.visible)
            spy.target = entry
            spy.signalName = "clicked"
            Pen.tap(entry)
            compare(spy.count, 1)
        }

        function test_drawer_states() {
            var drawer = createTemporaryObject(drawerComponent, root)
            compare(drawer.state, "collapsed")
            compare(drawer.width, 150)
            drawer.state = "expanded"
            compare(drawer.width, 275)
        }
    }
}
