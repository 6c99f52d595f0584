import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import PageTestFiles 1.0
import "../pagetest.js" as PageTest

// The help section inside the main window, with real guide images in the test's data folder.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost { id: shell }

    TestCase {
        name: "HelpPage"
        when: windowShown

        property Item appWindow: null
        property Item page: null

        // A guide of count pages whose images exist; page i is 100 + i pixels wide.
        function guide(count, folder) {
            var entries = []
            for (var i = 0; i < count; ++i) {
                var document = "UserGuide/" + folder + "-page" + i + ".png"
                verify(ImageFiles.writePng(harness.dataDir + document, 100 + i, 140))
                entries.push({ id: folder + "-page" + i, user_guide_doc: document })
            }
            return entries
        }

        function showHelp(entries) {
            tabletAdapter.reset()
            tabletView.reset()
            tabletAdapter.userGuide = entries
            shell.start()
            appWindow = shell.showPage("qrc:/pages/AppWindow.qml")
            page = harness.find(appWindow, "HelpPage")
            appWindow.navigate(4)
            verify(page.visible)
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function part(name) {
            return harness.find(page, name)
        }

        // The guide page on show: its width tells which file it is (-1: no image).
        function shownPage() {
            var image = part("guideImage")
            if (image.source.toString() === "")
                return -1
            compare(image.status, Image.Ready)
            return image.sourceSize.width - 100
        }

        function test_three_pages() {
            showHelp(guide(3, "three"))
            var previous = part("guidePreviousArrow")
            var next = part("guideNextArrow")
            // The last element is shown first and counts as the first page.
            compare(shownPage(), 2)
            compare(part("guideCounter").text, "1/3")
            verify(!previous.enabled)
            compare(previous.opacity, 0.5)
            verify(next.enabled)
            harness.saveScreenshot(shell.window, "helppage")

            tabletAdapter.clearCalls()
            Pen.tap(next)
            compare(tabletAdapter.callCount("interruptIdle"), 1)
            compare(shownPage(), 1)
            compare(part("guideCounter").text, "2/3")
            verify(previous.enabled)
            Pen.tap(next)
            compare(shownPage(), 0)
            compare(part("guideCounter").text, "3/3")
            verify(!next.enabled)
            Pen.tap(next)
            compare(shownPage(), 0)
            Pen.tap(previous)
            compare(shownPage(), 1)
        }

        function test_single_page() {
            showHelp(guide(1, "single"))
            compare(shownPage(), 0)
            compare(part("guideCounter").text, "1/1")
            verify(!part("guidePreviousArrow").enabled)
            verify(!part("guideNextArrow").enabled)
        }

        function test_empty_guide() {
            showHelp([])
            compare(shownPage(), -1)
            compare(part("guideCounter").text, "0/0")
            verify(!part("guidePreviousArrow").enabled)
            verify(!part("guideNextArrow").enabled)
        }

        function test_guide_changes_data() {
            return [
                { tag: "shorter", first: 3, then: 1, shown: 0, counter: "1/1" },
                { tag: "emptied", first: 3, then: 0, shown: -1, counter: "0/0" },
                { tag: "arrived", first: 0, then: 2, shown: 1, counter: "1/2" }
            ]
        }

        function test_guide_changes(data) {
            showHelp(guide(data.first, "before"))
            tabletAdapter.userGuide = guide(data.then, "after")
            compare(shownPage(), data.shown)
            compare(part("guideCounter").text, data.counter)
        }

        // A guide page whose file arrives later is shown once it is downloaded.
        function test_image_reloaded_after_download() {
            var document = "UserGuide/late-page0.png"
            showHelp([{ id: "late-page0", user_guide_doc: document }])
            var image = part("guideImage")
            compare(image.status, Image.Error)
            compare(harness.takeQmlWarnings().length, 1)

            // Another file's download changes nothing.
            verify(ImageFiles.writePng(harness.dataDir + document, 100, 140))
            tabletAdapter.fileDownloaded(harness.dataDir + "UserGuide/other.png", "../UserGuide/other")
            compare(image.status, Image.Error)

            tabletAdapter.fileDownloaded(harness.dataDir + "forms/../" + document, "../UserGuide/late-page0")
            compare(shownPage(), 0)
        }

        function test_showing_the_page_stops_the_loading_indicator() {
            showHelp(guide(1, "indicator"))
            appWindow.navigate(0)
            shell.window.loadingIndicatorVisible = true
            appWindow.navigate(4)
            verify(!shell.window.loadingIndicatorVisible)
        }
    }
}
