import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0

// The frame of the pre-login pages and the restarting page, with their screenshots.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost {
        id: shell
    }

    TestCase {
        name: "Frames"
        when: windowShown

        function find(name) {
            return harness.find(shell.window, name)
        }

        function settings(values) {
            tabletAdapter.setAnswer("getSettingsvalue", function(key) { return values[key] || "" })
        }

        function init() {
            tabletAdapter.reset()
            tabletAdapter.currentDateTime = { "date": "07/03/2021", "time": "09:05:00", "choppedTime": "09:05" }
            tabletAdapter.toggleText = "10.0.0.7"
            tabletAdapter.batteryPercentage = 64
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function test_frame_texts_data() {
            return [
                { tag: "configured", values: { "MACHINE_NO": "M-17", "FACILITY_NAME": "Maple House", "UNIT_NAME": "North", "STORE_NAME": "Maple" },
                  machine: true, place: true, store: "Maple" },
                { tag: "unit missing", values: { "MACHINE_NO": "M-17", "FACILITY_NAME": "Maple House" },
                  machine: true, place: false, store: "N/A" },
                { tag: "nothing set", values: {}, machine: false, place: false, store: "N/A" },
                { tag: "markup in names", values: { "MACHINE_NO": "<b>7</b>", "FACILITY_NAME": "<i>F</i>", "UNIT_NAME": "U", "STORE_NAME": "<u>S</u>" },
                  machine: true, place: true, store: "<u>S</u>" }
            ]
        }

        function test_frame_texts(data) {
            settings(data.values)
            shell.start()
            shell.showPage(Qt.resolvedUrl("data/FramedPage.qml"))
            compare(find("frameDate").text, "03/07/2021")
            compare(find("frameTime").text, "09:05:00")
            compare(find("frameMachineNo").parent.visible, data.machine)
            compare(find("frameFacility").parent.visible, data.place)
            if (data.machine)
                compare(find("frameMachineNo").text, data.values.MACHINE_NO)
            if (data.place)
                compare(find("frameFacility").text + "-" + find("frameUnit").text,
                        data.values.FACILITY_NAME + "-" + data.values.UNIT_NAME)
            compare(find("statusStoreName").text, data.store)
            compare(find("statusStoreName").textFormat, Text.PlainText)
            compare(find("frameMachineNo").textFormat, Text.PlainText)
        }

        // Left to right: the address text, the store name, the Wi-Fi and cloud icons, the
        // battery icon and its level.
        function test_frame_bottom_bar_order() {
            settings({ "STORE_NAME": "Maple" })
            shell.start()
            shell.showPage(Qt.resolvedUrl("data/FramedPage.qml"))
            var toggles = ["statusLeadingToggleText", "statusToggleText"].map(find).filter(function(item) {
                return item.visible
            })
            compare(toggles.length, 1)
            compare(toggles[0].text, "10.0.0.7")
            var order = [toggles[0], find("statusStoreName"), find("statusWiFiIcon"), find("statusCloudIcon"),
                         find("statusBatteryIcon"), find("statusBatteryPercentage")]
            var lefts = order.map(function(item) { return item.mapToItem(null, 0, 0).x })
            for (var i = 1; i < order.length; ++i)
                verify(lefts[i - 1] + order[i - 1].width <= lefts[i], order[i].objectName + " after " + order[i - 1].objectName)
            compare(find("statusStoreName").text, "Maple")
        }

        function test_settings_icon_opens_and_closes_the_wifi_page() {
            shell.start()
            var page = shell.showPage(Qt.resolvedUrl("data/FramedPage.qml"))
            Pen.tap(find("frameSettingsIcon"))
            verify(page.supportPageLoaded)
            compare(find("frameSupportLoader").item.objectName, "WiFiPage")
            page.supportPageLoaded = false
            compare(find("frameSupportLoader").source.toString(), "")
        }

        function test_login_frame_screenshot() {
            settings({ "MACHINE_NO": "M-17", "FACILITY_NAME": "Maple House", "UNIT_NAME": "North", "STORE_NAME": "Maple" })
            shell.start()
            shell.showPage(Qt.resolvedUrl("data/FramedPage.qml"))
            verify(harness.saveScreenshot(shell.window, "login-frame") !== "")
        }

        function test_restarting_page_screenshot() {
            settings({ "MACHINE_NO": "M-17", "STORE_NAME": "Maple" })
            shell.start()
            tabletAdapter.deviceRestarting("is restarting...")
            var page = find("lockLoader").item
            compare(harness.find(page, "restartingMessage").text, "is restarting...")
            compare(harness.find(page, "frameMachineNo").text, "M-17")
            compare(harness.find(page, "statusStoreName").text, "Maple")
            verify(harness.saveScreenshot(shell.window, "restarting-page") !== "")
        }
    }
}
