import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "qrc:/Resources"

Item {
    id: testCase
    width: 800
    height: 600

    TestCase {
        name: "Button"
        when: windowShown

        Component {
            id: buttonComponent
            RMButtonNew {
                property int clicks: 0
                property int idleBeforeLastClick: -1
                text: "Submit"
                onClicked: {
                    clicks++
                    idleBeforeLastClick = tabletAdapter.callCount("interruptIdle")
                }
            }
        }

        function init() {
            tabletAdapter.reset()
        }

        function test_touch_and_pen_tell_the_facade_first() {
            var button = createTemporaryObject(buttonComponent, testCase)
            mouseClick(button)
            compare(button.clicks, 1)
            compare(button.idleBeforeLastClick, 1)
            Pen.tap(button)
            compare(button.clicks, 2)
            compare(button.idleBeforeLastClick, 2)
        }
    }
}
