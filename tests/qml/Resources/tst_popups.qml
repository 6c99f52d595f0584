import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "qrc:/Resources"

// The message bubble, the one- and two-button popups, the battery warning panel and the
// loading indicator.
Item {
    id: root
    width: 1404
    height: 1872

    Component {
        id: bubbleComponent
        RMNotificationBubble {}
    }
    Component {
        id: singleComponent
        RMSingleButtonPopup {
            anchors.fill: parent
        }
    }
    Component {
        id: doubleComponent
        RMDoubleButtonPopup {
            anchors.fill: parent
        }
    }
    Component {
        id: indicatorComponent
        LoadingIndicator {
            width: 200
            height: 100
        }
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        name: "Popups"
        when: windowShown

        function init() {
            tabletAdapter.reset()
            spy.clear()
            spy.target = null
        }

        function test_bubble_geometry_data() {
            return [
                { tag: "centred text", props: {}, w: 1123.2, h: 400, x: 140.4, y: 250 },
                { tag: "left text", props: { textHorizontalCentering: false }, w: 1123.2, h: 500, x: 140.4, y: 250 },
                { tag: "middle", props: { centerMiddle: true }, w: 1123.2, h: 400, x: 140.4, y: 736 },
                { tag: "coaching", props: { isCoaching: true, leftPanelWidth: 250 }, w: 982.8, h: 400, x: 335.6, y: 250 }
            ]
        }

        function test_bubble_geometry(data) {
            var bubble = createTemporaryObject(bubbleComponent, root, data.props)
            fuzzyCompare(bubble.width, data.w, 0.01)
            compare(bubble.height, data.h)
            fuzzyCompare(bubble.x, data.x, 0.01)
            fuzzyCompare(bubble.y, data.y, 0.01)
        }

        function test_bubble_buttons_data() {
            return [
                { tag: "single", props: { singleButton: true, singleButtonText: "OK" }, shown: ["bubbleSingleButton"], texts: ["OK"] },
                { tag: "two", props: {}, shown: ["bubbleAcceptButton", "bubbleRejectButton"], texts: ["Yes", "No"] },
                { tag: "erase", props: { hasEraseButton: true }, shown: ["bubbleAcceptButton", "bubbleRejectButton"], texts: ["Erase", "No"] }
            ]
        }

        function test_bubble_buttons(data) {
            var bubble = createTemporaryObject(bubbleComponent, root, data.props)
            var names = ["bubbleSingleButton", "bubbleAcceptButton", "bubbleRejectButton"]
            for (var i = 0; i < names.length; ++i) {
                var button = harness.find(bubble, names[i])
                var index = data.shown.indexOf(names[i])
                compare(button.visible, index >= 0, names[i])
                if (index >= 0) {
                    compare(button.text, data.texts[index])
                    compare(button.width, 250)
                    compare(button.height, 75)
                }
            }
        }

        function test_bubble_shows_markup_literally_and_clips_long_text() {
            var bubble = createTemporaryObject(bubbleComponent, root, { notificationBody: "<b>x</b>" })
            var body = harness.find(bubble, "bubbleBody")
            compare(body.text, "<b>x</b>")
            compare(body.textFormat, Text.PlainText)
            var text = ""
            for (var i = 0; i < 60; ++i)
                text += "A long server message line " + i + "\n"
            bubble.notificationBody = text
            verify(body.parent.clip)
            verify(body.implicitHeight > body.parent.height)
            verify(body.parent.y + body.parent.height <= bubble.height)
        }

        function test_bubble_reports_its_buttons() {
            var bubble = createTemporaryObject(bubbleComponent, root)
            spy.target = bubble
            spy.signalName = "rejected"
            Pen.tap(harness.find(bubble, "bubbleRejectButton"))
            compare(spy.count, 1)
            compare(tabletAdapter.callCount("interruptIdle"), 1)
        }

        function test_single_button_popup() {
            var popup = createTemporaryObject(singleComponent, root, { popupBody: "<i>Offline</i>" })
            var box = harness.find(popup, "popupBox")
            compare(box.width, 1404 * 0.7)
            compare(box.height, 400)
            compare(harness.find(popup, "popupBody").textFormat, Text.PlainText)
            spy.target = popup
            spy.signalName = "popupClose"
            Pen.tap(harness.find(popup, "popupCloseButton"))
            verify(!popup.visible)
            compare(spy.count, 1)
        }

        function test_double_button_popup() {
            var accepted = 0
            var popup = createTemporaryObject(doubleComponent, root, { popupBody: "Sure?" })
            popup.popupAccepted = function() { accepted++ }
            var box = harness.find(popup, "popupBox")
            compare(box.width, 1404 * 0.8)
            compare(box.height, 450)
            Pen.tap(harness.find(popup, "popup_no_dButton"))
            verify(!popup.visible)
            compare(accepted, 0)
            popup.visible = true
            Pen.tap(harness.find(popup, "popup_yes_dButton"))
            verify(!popup.visible)
            compare(accepted, 1)
        }

        // Taps on an open popup never reach what lies behind it.
        function test_popup_swallows_taps() {
            var behind = createTemporaryObject(Qt.createComponent("qrc:/Resources/RMButtonNew.qml"), root,
                                               { x: 10, y: 10, width: 200, height: 100 })
            spy.target = behind
            spy.signalName = "clicked"
            var popup = createTemporaryObject(singleComponent, root)
            Pen.tap(behind)
            mouseClick(behind)
            compare(spy.count, 0)
            popup.visible = false
            Pen.tap(behind)
            compare(spy.count, 1)
        }

        function test_loading_indicator_cycle() {
            var indicator = createTemporaryObject(indicatorComponent, root)
            var filled = function() {
                var count = 0
                for (var n = 1; n <= 4; ++n) {
                    if (harness.find(indicator, "notch" + n).color !== Qt.rgba(0, 0, 0, 0))
                        count++
                }
                return count
            }
            compare(indicator.activeIndex, 0)
            compare(filled(), 0)
            tryCompare(indicator, "activeIndex", 1, 2000)
            compare(filled(), 1)
            tryCompare(indicator, "activeIndex", 4, 3000)
            compare(filled(), 4)
            tryCompare(indicator, "activeIndex", 0, 2000)
            tryCompare(indicator, "activeIndex", 2, 3000)
            indicator.visible = false
            indicator.visible = true
            compare(indicator.activeIndex, 0)
        }
    }
}
