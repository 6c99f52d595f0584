import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "items.js" as Items

// The configuration page: its lists fetch the next list, "Finish" sends the configuration only
// with all three choices, and the facade's answers reach the popup.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost { id: shell }

    TestCase {
        id: configTest
        name: "ConfigPage"
        when: windowShown

        property Item page: null

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            shell.start()
            page = shell.showPage("qrc:/pages/configPage.qml")
        }

        function cleanup() {
            shell.stop()
            page = null
        }

        function item(name) {
            var found = Items.find(page, name)
            verify(found, name)
            return found
        }

        function popup() {
            return item("configMessagePopup")
        }

        function closePopup() {
            Pen.tap(harness.find(popup(), "popupCloseButton"))
            verify(!popup().visible)
        }

        function goOnline() {
            tabletAdapter.lastInternetDown = "Internet is Connected"
        }

        function pick(list, index) {
            Items.pick(configTest, Pen, list, index)
        }

        // The facade's answer to the store choice: the facilities of that store.
        function answerFacilities(names) {
            tabletAdapter.facilities = names
            tabletAdapter.facilitiesChanged()
        }

        function answerUnits(names) {
            tabletAdapter.units = names
            tabletAdapter.unitsChanged()
        }

        // Chooses the first `depth` lists: 1 store, 2 store and facility, 3 all three.
        function choose(depth) {
            goOnline()
            tabletAdapter.stores = ["Maple", "Oak"]
            if (depth >= 1) {
                pick(item("storeList"), 1)
                answerFacilities(["Birch House", "Cedar House"])
            }
            if (depth >= 2) {
                pick(item("facilityList"), 0)
                answerUnits(["East", "West"])
            }
            if (depth >= 3)
                pick(item("unitList"), 1)
            tabletAdapter.clearCalls()
        }

        function test_finish_needs_all_three_choices_data() {
            return [
                { tag: "nothing chosen", depth: 0 },
                { tag: "store only", depth: 1 },
                { tag: "store and facility", depth: 2 },
                { tag: "all three", depth: 3 }
            ]
        }

        function test_finish_needs_all_three_choices(data) {
            choose(data.depth)
            Pen.tap(item("finishButton"))
            verify(popup().visible)
            if (data.depth < 3) {
                compare(popup().popupBody, "Please select valid configuration")
                compare(tabletAdapter.callCount("configureDevice_api"), 0)
            } else {
                compare(popup().popupBody, "Configuring device...")
                compare(tabletAdapter.callCount("configureDevice_api"), 1)
                compare(tabletAdapter.callArgs("configureDevice_api"), ["Oak", "Birch House", "West"])
            }
        }

        function test_prompts_while_nothing_is_chosen() {
            compare(item("storeList").displayText, "Select Store")
            compare(item("facilityList").displayText, "Select Facility")
            compare(item("unitList").displayText, "Select Unit")
            choose(3)
            compare(item("storeList").displayText, "Oak")
            compare(item("unitList").displayText, "West")
        }

        // An empty list only tests the connection when it is tapped (the store list also asks
        // for the stores) and closes again; a list with entries asks for the next list when it
        // closes, also when the choice did not change.
        function test_opening_a_list_data() {
            return [
                { tag: "empty stores offline", list: "storeList", depth: -1, online: false, message: true, call: "", args: [] },
                { tag: "empty stores online", list: "storeList", depth: -1, online: true, message: false, call: "getStores_api", args: [] },
                { tag: "empty facilities offline", list: "facilityList", depth: -1, online: false, message: true, call: "", args: [] },
                { tag: "empty facilities online", list: "facilityList", depth: -1, online: true, message: false, call: "", args: [] },
                { tag: "empty units offline", list: "unitList", depth: -1, online: false, message: true, call: "", args: [] },
                { tag: "empty units online", list: "unitList", depth: -1, online: true, message: false, call: "", args: [] },
                { tag: "stores, closed again", list: "storeList", depth: 1, online: true, message: false, call: "getFacilities_api", args: ["Oak"] },
                { tag: "facilities, closed again", list: "facilityList", depth: 2, online: true, message: false, call: "getunits_api", args: ["Birch House"] },
                { tag: "units, closed again", list: "unitList", depth: 3, online: true, message: false, call: "", args: [] }
            ]
        }

        function test_opening_a_list(data) {
            if (data.depth >= 0)
                choose(data.depth)
            if (data.online)
                goOnline()
            else
                tabletAdapter.lastInternetDown = "2026-01-05 10:00:00"
            var list = item(data.list)
            Pen.tap(list)
            if (data.depth >= 0)
                Pen.tap(list)
            tryCompare(list, "popupVisible", false)
            compare(popup().visible, data.message)
            if (data.message)
                compare(popup().popupBody, "The Internet connection appears to be offline, please try again later.")
            var fetches = ["getStores_api", "getFacilities_api", "getunits_api"]
            for (var i = 0; i < fetches.length; ++i)
                compare(tabletAdapter.callCount(fetches[i]), fetches[i] === data.call ? 1 : 0, fetches[i])
            if (data.call !== "")
                compare(tabletAdapter.callArgs(data.call), data.args)
        }

        function test_refresh_icon_fetches_stores_only_online() {
            Pen.tap(item("storeRefreshIcon"))
            compare(tabletAdapter.callCount("getStores_api"), 0)
            verify(popup().visible)
            closePopup()
            goOnline()
            Pen.tap(item("storeRefreshIcon"))
            compare(tabletAdapter.callCount("getStores_api"), 1)
        }

        function test_every_choice_tells_the_facade_of_activity() {
            goOnline()
            tabletAdapter.stores = ["Maple", "Oak"]
            tabletAdapter.clearCalls()
            pick(item("storeList"), 0)
            var names = tabletAdapter.callNames()
            verify(names.indexOf("interruptIdle") >= 0)
            verify(names.indexOf("interruptIdle") < names.indexOf("getFacilities_api"))
        }

        function test_one_open_list_blocks_the_others_and_finish() {
            choose(2)
            var stores = item("storeList")
            Pen.tap(stores)
            verify(stores.popupVisible)
            // The facility list lies under the open store list's entries; its own row is free.
            Pen.tap(item("unitList"))
            verify(!item("unitList").popupVisible)
            Pen.tap(item("finishButton"))
            verify(!popup().visible)
            compare(tabletAdapter.callCount("configureDevice_api"), 0)
        }

        // A new store clears the facility and unit; a new facility clears the unit. The lists
        // stay empty until the facade has answered for the new choice, so nothing of the
        // previous store can be chosen meanwhile.
        function test_new_store_clears_facility_and_unit() {
            choose(3)
            var facilities = item("facilityList")
            var units = item("unitList")
            pick(item("storeList"), 0)
            compare(facilities.currentIndex, -1)
            compare(units.currentIndex, -1)
            compare(facilities.count, 0)
            compare(units.count, 0)
            compare(tabletAdapter.callArgs("getFacilities_api"), ["Maple"])
            Pen.tap(item("finishButton"))
            compare(popup().popupBody, "Please select valid configuration")
            compare(tabletAdapter.callCount("configureDevice_api"), 0)
            closePopup()
            // A late answer for the facility of the store before is not offered.
            answerUnits(["Late"])
            compare(units.count, 0)
            answerFacilities(["Elm Lodge"])
            compare(facilities.count, 1)
            compare(facilities.displayText, "Select Facility")
        }

        function test_new_facility_clears_unit() {
            choose(3)
            pick(item("facilityList"), 1)
            compare(item("unitList").currentIndex, -1)
            compare(item("unitList").count, 0)
            compare(tabletAdapter.callArgs("getunits_api"), ["Cedar House"])
            answerUnits(["North"])
            compare(item("unitList").count, 1)
        }

        function test_configure_device_answers_data() {
            return [
                { tag: "accepted", api: true, server: true, priority: 4, message: "ok", shown: "" },
                { tag: "no network", api: false, server: false, priority: 4, message: "offline", shown: "offline" },
                { tag: "refused", api: true, server: false, priority: 4, message: "Unit <b>closed</b>", shown: "Unit <b>closed</b>" },
                { tag: "refused at another priority", api: true, server: false, priority: 3, message: "refused", shown: "" }
            ]
        }

        function test_configure_device_answers(data) {
            choose(3)
            Pen.tap(item("finishButton"))
            closePopup()
            shell.window.loadingIndicatorVisible = true
            tabletAdapter.apiResponseReceived(data.api, data.server, "CONFIGURE_DEVICE", data.priority, data.message)
            verify(!shell.window.loadingIndicatorVisible)
            compare(popup().visible, data.shown !== "")
            if (data.shown !== "") {
                compare(popup().popupBody, data.shown)
                compare(harness.find(popup(), "popupBody").textFormat, Text.PlainText)
            }
        }

        function test_answers_of_other_calls_are_left_alone() {
            shell.window.loadingIndicatorVisible = true
            tabletAdapter.apiResponseReceived(false, false, "USERS", 4, "offline")
            verify(shell.window.loadingIndicatorVisible)
            verify(!popup().visible)
        }

        // The facade gives up on an incomplete configuration with a time-out: that is a failure,
        // not progress.
        function test_timeout_after_finish_asks_for_a_valid_configuration() {
            tabletAdapter.timeout()
            verify(!popup().visible)
            choose(3)
            Pen.tap(item("finishButton"))
            compare(popup().popupBody, "Configuring device...")
            tabletAdapter.timeout()
            verify(popup().visible)
            compare(popup().popupBody, "Please select valid configuration")
            closePopup()
            tabletAdapter.timeout()
            verify(!popup().visible)
        }

        function test_screenshot() {
            choose(3)
            compare(harness.saveScreenshot(shell.window, "config_page").length > 0, true)
            Pen.tap(item("finishButton"))
            compare(harness.saveScreenshot(shell.window, "config_page_finish").length > 0, true)
        }
    }
}
