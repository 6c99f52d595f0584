import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "qrc:/Resources"

// The header widgets of the pages: the back icon and the search and sort bar of the lists.
Item {
    id: root
    width: 1404
    height: 800

    Component {
        id: backComponent
        BackIcon {
            x: 100
            y: 100
            width: 60
            height: 60
        }
    }

    Component {
        id: barComponent
        SearchSortBar {
            width: 1364
            height: 70
            searchLabel: "Search by Name or Room"
            searchWidth: 430
            spacing: 25
            unitText: "East Wing"
            searchObjectName: "search"
            unitObjectName: "unit"
            unitTextObjectName: "unitText"
            refreshObjectName: "refresh"

            Rectangle {
                objectName: "ownControl"
                width: 60
                height: 60
            }
        }
    }

    SignalSpy {
        id: spy
    }

    SignalSpy {
        id: secondSpy
    }

    TestCase {
        name: "PageHeader"
        when: windowShown

        function init() {
            tabletAdapter.reset()
            spy.clear()
            secondSpy.clear()
        }

        function cleanup() {
            compare(harness.takeQmlWarnings(), [])
        }

        function xOf(bar, name) {
            return harness.find(bar, name).mapToItem(bar, 0, 0).x
        }

        function test_back_icon_taps_data() {
            return [
                { tag: "centre", margin: 0, enabled: true, dx: 30, clicks: 1 },
                { tag: "beside the icon without a margin", margin: 0, enabled: true, dx: -5, clicks: 0 },
                { tag: "beside the icon within its margin", margin: 10, enabled: true, dx: -5, clicks: 1 },
                { tag: "taps off", margin: 10, enabled: false, dx: 30, clicks: 0 }
            ]
        }

        function test_back_icon_taps(data) {
            var icon = createTemporaryObject(backComponent, root, { touchMargin: data.margin, tapEnabled: data.enabled })
            compare(icon.source, "qrc:/Resources/icons/back2.svg")
            spy.signalName = "clicked"
            spy.target = icon
            Pen.tap(icon, data.dx, 30)
            compare(spy.count, data.clicks)
            mouseClick(icon, data.dx, 30)
            compare(spy.count, 2 * data.clicks)
        }

        function test_bar_places_its_parts_data() {
            return [
                { tag: "unit after the page's controls", unitFirst: false, refreshAtEdge: false,
                  order: ["search", "ownControl", "unit", "refresh"] },
                { tag: "unit first, refresh at the edge", unitFirst: true, refreshAtEdge: true,
                  order: ["unit", "search", "ownControl", "refresh"] }
            ]
        }

        function test_bar_places_its_parts(data) {
            var bar = createTemporaryObject(barComponent, root, { unitFirst: data.unitFirst, refreshAtEdge: data.refreshAtEdge })
            harness.settle(bar)
            // 20 from the left edge, the parts 25 apart in the row.
            var x = 20
            for (var i = 0; i < data.order.length; ++i) {
                var part = harness.find(bar, data.order[i])
                verify(part.visible, data.order[i])
                if (data.order[i] === "refresh" && data.refreshAtEdge) {
                    compare(xOf(bar, "refresh"), bar.width - 20 - part.width)
                    continue
                }
                compare(xOf(bar, data.order[i]), x, data.order[i])
                x += part.width + 25
            }
            compare(harness.find(bar, "refresh").mapToItem(bar, 0, 0).y, 5)
            compare(harness.find(bar, "unitText").text, "East Wing")
            compare(harness.find(bar, "unitText").textFormat, Text.PlainText)
        }

        function test_bar_reports_taps_and_search_text() {
            var bar = createTemporaryObject(barComponent, root)
            spy.signalName = "unitClicked"
            spy.target = bar
            secondSpy.signalName = "refreshClicked"
            secondSpy.target = bar
            Pen.tap(harness.find(bar, "unit"))
            Pen.tap(harness.find(bar, "refresh"))
            compare(spy.count, 1)
            compare(secondSpy.count, 1)

            harness.find(bar, "search").text = "Room 101"
            compare(bar.searchText, "Room 101")
            bar.searchText = ""
            compare(harness.find(bar, "search").text, "")
        }

        function test_bar_ignores_taps_data() {
            return [
                { tag: "taps off", tapEnabled: false, refreshEnabled: true, unitClicks: 0 },
                { tag: "refresh not allowed", tapEnabled: true, refreshEnabled: false, unitClicks: 1 }
            ]
        }

        function test_bar_ignores_taps(data) {
            var bar = createTemporaryObject(barComponent, root, { tapEnabled: data.tapEnabled, refreshEnabled: data.refreshEnabled })
            spy.signalName = "unitClicked"
            spy.target = bar
            secondSpy.signalName = "refreshClicked"
            secondSpy.target = bar
            Pen.tap(harness.find(bar, "unit"))
            Pen.tap(harness.find(bar, "refresh"))
            compare(spy.count, data.unitClicks)
            compare(secondSpy.count, 0)
            compare(harness.find(bar, "refresh").opacity, data.refreshEnabled ? 1.0 : 0.5)
        }
    }
}
