import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "qrc:/Resources"

Item {
    id: root
    width: 600
    height: 400

    QtObject {
        id: setting
        property bool enabled: false
    }

    Component {
        id: switchComponent
        RMSwitch {
            property var seen: []
            active: setting.enabled
            onToggled: seen = seen.concat([[active, tabletAdapter.callCount("interruptIdle")]])
        }
    }

    TestCase {
        name: "Switch"
        when: windowShown

        function knobOnTheRight(control) {
            var knob = harness.find(control, "switchKnob")
            return knob.x > control.width / 2
        }

        function init() {
            tabletAdapter.reset()
            setting.enabled = false
        }

        function test_tap_flips_and_tells_the_facade_first() {
            var control = createTemporaryObject(switchComponent, root)
            verify(!knobOnTheRight(control))
            Pen.tap(control)
            compare(control.seen, [[true, 1]])
            verify(control.shownActive)
            verify(knobOnTheRight(control))
            mouseClick(control)
            compare(control.seen, [[true, 1], [false, 2]])
        }

        // The switch keeps following the facade property it is bound to after taps.
        function test_keeps_following_its_binding() {
            var control = createTemporaryObject(switchComponent, root)
            Pen.tap(control)
            verify(control.shownActive)
            setting.enabled = true
            setting.enabled = false
            verify(!control.active)
            verify(!control.shownActive)
            setting.enabled = true
            verify(control.shownActive)
        }

        function test_not_clickable_ignores_touch_and_pen() {
            var control = createTemporaryObject(switchComponent, root, { clickable: false })
            Pen.tap(control)
            mouseClick(control)
            compare(control.seen, [])
            verify(!control.shownActive)
            compare(tabletAdapter.callCount("interruptIdle"), 0)
        }
    }
}
