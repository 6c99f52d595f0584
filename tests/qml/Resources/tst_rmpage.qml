import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0

// The section page frame: facility and unit, date and time, the profile menu and logout.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "RMPage"
        when: windowShown

        property var page: null

        function find(name) {
            return harness.find(shell.window, name)
        }

        function init() {
            tabletAdapter.reset()
            tabletAdapter.setAnswer("getSettingsvalue", function(key) {
                return { "FACILITY_NAME": "Maple <b>House</b>", "UNIT_NAME": "" }[key] || ""
            })
            tabletAdapter.profileInfo = { "username": "ann" }
            tabletAdapter.currentDateTime = { "date": "07/03/2021", "time": "09:05:00", "choppedTime": "09:05" }
            shell.start()
            page = shell.showPage(Qt.resolvedUrl("data/ProfileFramePage.qml"))
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function test_header_texts() {
            compare(find("rmPageFacility").text, "Maple <b>House</b>")
            compare(find("rmPageFacility").textFormat, Text.PlainText)
            compare(find("rmPageUnit").text, "N/A")
            compare(find("rmPageDate").text, "03/07/2021")
            compare(page.getFacilityTitle(), "Maple <b>House</b>")
            harness.settle(page)
            compare(find("probeContent").mapToItem(page, 0, 0).y, 80 + 1 + 10)
        }

        function test_logout_asks_then_switches_the_user() {
            Pen.tap(find("rmPageProfile"))
            verify(page.popupVisible)
            Pen.tap(find("rmPageLogout"))
            verify(!page.popupVisible)
            verify(find("notificationBubble").visible)
            compare(find("bubbleBody").text, "\n\nAre You sure to logout?")
            compare(find("bubbleAcceptButton").text, "Yes")
            compare(tabletAdapter.callCount("changeUser"), 0)
            Pen.tap(find("bubbleAcceptButton"))
            compare(tabletAdapter.callCount("changeUser"), 1)
        }

        function test_no_keeps_the_user() {
            Pen.tap(find("rmPageProfile"))
            Pen.tap(find("rmPageLogout"))
            Pen.tap(find("bubbleRejectButton"))
            compare(tabletAdapter.callCount("changeUser"), 0)
            verify(!find("notificationBubble").visible)
        }

        function test_tap_elsewhere_closes_the_menu() {
            Pen.tap(find("rmPageProfile"))
            verify(page.popupVisible)
            Pen.tap(find("probeContent"))
            verify(!page.popupVisible)
            compare(tabletAdapter.callCount("changeUser"), 0)
            Pen.tap(find("rmPageProfile"))
            page.resetRMPage()
            verify(!page.popupVisible)
        }

        function test_profile_ignores_taps_while_the_keyboard_is_up() {
            shell.windowProperties.setYomoKeyboardVisible(true)
            mouseClick(find("rmPageProfile"))
            verify(!page.popupVisible)
        }
    }
}
