import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import DevicePageFiles 1.0

// The printer queue, hosted as the dashboard hosts it, against the stand-in facade.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "PrinterQueuePage"
        when: windowShown

        readonly property string cancelAllText: "You are going to cancel all pending print orders.\nAre you sure?"
        readonly property string cancelOneText: "You are going to cancel print of selected order.\nAre you sure?"

        property Item host: null
        property Item page: null

        function find(name) {
            return harness.find(page, name)
        }

        function bubble() {
            return harness.find(shell.window, "notificationBubble")
        }

        function pagePath(i) {
            return harness.dataDir + "printQueue/page" + i + ".png"
        }

        // count pending print records, the i-th printed at 09:0i on 25/07/2021.
        function records(count) {
            var list = []
            for (var i = 0; i < count; ++i)
                list.push({ "orderPath": pagePath(i), "orderDate": "25/07/2021", "orderTime": "09:0" + i })
            return list
        }

        function openWith(count) {
            tabletAdapter.pendingPrintOrders = records(count)
            page = host.open("qrc:/pages/PrinterQueuePage.qml")
            harness.settle(page)
            tabletAdapter.clearCalls()
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            shell.start()
            host = shell.showPage(Qt.resolvedUrl("data/DashboardHost.qml"))
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function tiles() {
            var grid = find("queueGrid")
            harness.settle(grid)
            var shown = []
            for (var i = 0; i < 4; ++i) {
                var tile = harness.find(grid, "queueTile" + i)
                if (tile && tile.visible)
                    shown.push(tile.rightHeaderText)
            }
            return shown
        }

        function test_queue_views_data() {
            return [
                { tag: "empty", count: 0, empty: true, clear: false, total: "0", pageText: "0/0", left: false,
                  right: false, tiles: [] },
                { tag: "four pages", count: 4, empty: false, clear: true, total: "4", pageText: "1/1", left: false,
                  right: false, tiles: ["09:00", "09:01", "09:02", "09:03"] },
                { tag: "five pages", count: 5, empty: false, clear: true, total: "5", pageText: "1/2", left: false,
                  right: true, tiles: ["09:00", "09:01", "09:02", "09:03"] }
            ]
        }

        function test_queue_views(data) {
            openWith(data.count)
            var emptyView = find("queueEmptyView")
            compare(emptyView.visible, data.empty)
            if (data.empty) {
                var texts = []
                for (var i = 0; i < emptyView.children.length; ++i)
                    if (emptyView.children[i].text !== undefined)
                        texts.push(emptyView.children[i].text)
                compare(texts, ["Wow!", "All Orders are printed already"])
            }
            compare(find("queueClearIcon").enabled, data.clear)
            compare(find("queueClearIcon").opacity, data.clear ? 1.0 : 0.5)
            compare(find("queueTotal").text, data.total)
            compare(find("queuePage").text, data.pageText)
            compare(find("queueGrid").visible, !data.empty)
            compare(find("queueLeftArrow").enabled, data.left)
            compare(find("queueRightArrow").enabled, data.right)
            compare(tiles(), data.tiles)
        }

        function test_fifth_page_alone_on_the_second_grid_page() {
            openWith(5)
            Pen.tap(find("queueRightArrow"))
            compare(find("queuePage").text, "2/2")
            compare(tiles(), ["09:04"])
            verify(!find("queueRightArrow").enabled)
            verify(find("queueLeftArrow").enabled)
            compare(tabletAdapter.callCount("interruptIdle"), 1)
            Pen.tap(find("queueLeftArrow"))
            compare(find("queuePage").text, "1/2")
            compare(tiles(), ["09:00", "09:01", "09:02", "09:03"])
        }

        function test_tile_shows_the_date_month_first() {
            openWith(1)
            var tile = harness.find(find("queueGrid"), "queueTile0")
            compare(tile.leftHeaderText, "07/25/2021")
            compare(harness.find(tile, "queueItemDate").text, "07/25/2021")
            compare(harness.find(tile, "queueItemTime").text, "09:00")
            compare(harness.find(tile, "queueItemImage").source, pagePath(0))
            compare(tile.objectName, "queueTile0")
        }

        function test_cancel_questions_data() {
            return [
                { tag: "one page, Ok", target: "tile", answer: "bubbleAcceptButton", text: cancelOneText,
                  removed: [pagePath(1), false] },
                { tag: "one page, Cancel", target: "tile", answer: "bubbleRejectButton", text: cancelOneText,
                  removed: null },
                { tag: "all pages, Ok", target: "queueClearIcon", answer: "bubbleAcceptButton", text: cancelAllText,
                  removed: ["", true] },
                { tag: "all pages, Cancel", target: "queueClearIcon", answer: "bubbleRejectButton", text: cancelAllText,
                  removed: null }
            ]
        }

        function test_cancel_questions(data) {
            openWith(5)
            var all = data.target === "queueClearIcon"
            if (all)
                Pen.tap(find("queueRightArrow"))
            Pen.tap(all ? find("queueClearIcon") : harness.find(find("queueGrid"), "queueTile1"))
            verify(bubble().visible)
            compare(harness.find(bubble(), "bubbleBody").text, data.text)
            compare(harness.find(bubble(), "bubbleAcceptButton").text, "Ok")
            compare(harness.find(bubble(), "bubbleRejectButton").text, "Cancel")
            verify(shell.windowProperties.centerMiddle)
            Pen.tap(harness.find(bubble(), data.answer))
            verify(!bubble().visible)
            if (data.removed) {
                compare(tabletAdapter.callCount("removePrinterPage"), 1)
                compare(tabletAdapter.callArgs("removePrinterPage"), data.removed)
            } else {
                compare(tabletAdapter.callCount("removePrinterPage"), 0)
            }
            if (all)
                compare(find("queuePage").text, data.removed ? "1/2" : "2/2") // Ok goes back to the first page
        }

        function test_clear_icon_off_on_an_empty_queue() {
            openWith(0)
            Pen.tap(find("queueClearIcon"))
            verify(!bubble().visible)
        }

        function test_back_hides_and_empties_the_loader() {
            openWith(2)
            Pen.tap(find("queueBackIcon"))
            compare(tabletAdapter.callCount("interruptIdle"), 1)
            compare(tabletAdapter.callCount("timeStamp"), 1)
            verify(!host.subViewShown)
            tryCompare(host, "subView", null)
        }

        function test_shorter_list_moves_back_from_a_page_past_its_end() {
            openWith(5)
            Pen.tap(find("queueRightArrow"))
            tabletAdapter.pendingPrintOrders = records(4)
            compare(find("queuePage").text, "1/1")
            compare(tiles(), ["09:00", "09:01", "09:02", "09:03"])
            tabletAdapter.pendingPrintOrders = records(0)
            compare(find("queuePage").text, "0/0")
            verify(find("queueEmptyView").visible)
        }

        function test_taps_ignored_under_a_window_popup() {
            openWith(5)
            shell.windowProperties.showMessage(true, "Busy", false, true)
            Pen.tap(find("queueRightArrow"))
            compare(find("queuePage").text, "1/2")
            shell.windowProperties.resetBubble()
        }

        function test_screenshots() {
            for (var i = 0; i < 5; ++i)
                verify(PageImages.writePage(pagePath(i), i))
            openWith(5)
            verify(harness.saveScreenshot(shell.window, "printer-queue-page") !== "")
            tabletAdapter.pendingPrintOrders = records(0)
            verify(harness.saveScreenshot(shell.window, "printer-queue-empty") !== "")
        }
    }
}
