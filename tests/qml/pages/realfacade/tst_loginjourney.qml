import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import RealFacadeHost 1.0
import "../access/items.js" as Items

// A new tablet from its first start to the main window and a locked-down lock page, through the
// real facade and the stand-in care server, with pen taps and keys on the pages: configuration,
// login, loading, the lock page's PIN pad, and a restart that keeps the lock-down.
Item {
    id: root
    width: 1404
    height: 1872

    // The facade's answers to the server calls.
    SignalSpy {
        id: answers
        target: journey.facade
        signalName: "apiResponseReceived"
    }

    TestCase {
        id: journey
        name: "LoginJourney"
        when: windowShown

        readonly property string lockedDownText: "Your device is locked, please contact your manager or call support center.\nHelp desk : 555-0100\nNight nurse : 555-0199\nMachine No : M-17"
        property QtObject facade: null
        property Item window: null

        // The care organisation the device is set up for: two stores, their facilities and units,
        // the device's configuration with a manager's master PIN, and two users.
        // The secrets are encrypted under the device's key: answered once the facade runs.
        function answerAsOrganisation() {
            RealFacade.setServerReply("getDrpStores", { storesData: [
                { store_code: "S1", store_name: "Maple" }, { store_code: "S2", store_name: "Oak" } ] })
            RealFacade.setServerReply("getDrpFacility", { facilityData: [
                { facility_code: "F1", facility_name: "Birch House" },
                { facility_code: "F2", facility_name: "Cedar House" } ] })
            RealFacade.setServerReply("getDrpUnit", { unitData: [
                { unit_code: "U1", unit_name: "East" }, { unit_code: "U2", unit_name: "West" } ] })
            RealFacade.setServerReply("configureDevice", {
                machineData: [ { id: "7", machine_no: "M-17" } ],
                systemSupportData: [ { system_param_desc: "Help desk", system_param_value: "555-0100" },
                                     { system_param_desc: "Night nurse", system_param_value: "555-0199" } ],
                accessData: [ { role_group_code: "APP_USER", feature_list: [ { feature_code: "DASHBORD", permission: "X" } ] },
                              { role_group_code: "MANAGER", feature_list: [ { feature_code: "SETTING", permission: "X" } ] } ],
                masterData: RealFacade.serverMasterPins([ [ "MANAGER", "MGR", "9999" ] ]),
                appData: [],
                printServiceData: [] })
            // The device report's answer carries the configuration's master PINs as they stand.
            RealFacade.setServerReply("unitHealthStatus", {
                masterData: RealFacade.serverMasterPins([ [ "MANAGER", "MGR", "9999" ] ]) })
            RealFacade.setServerReply("getAllUser", { userData: [
                RealFacade.serverUser("alice", "U1", "APP_USER", "NUR", "1234", "Secret1x"),
                RealFacade.serverUser("bo", "U2", "APP_USER", "NUR", "5678", "Other2y") ] })
        }

        // An unconfigured device: nothing but the server's address in its settings.
        function init() {
            verify(RealFacade.startServer())
            verify(RealFacade.writeSettings({}))
        }

        function cleanup() {
            window = null
            facade = null
            RealFacade.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function start() {
            window = RealFacade.start(root)
            verify(window !== null)
            facade = RealFacade.facade
            answerAsOrganisation()
        }

        function restart() {
            window = RealFacade.restart(root)
            verify(window !== null)
            facade = RealFacade.facade
        }

        function page() {
            return harness.find(window, "rootPageLoader").item
        }

        function waitForPage(url) {
            tryCompare(harness.find(window, "rootPageLoader"), "source", url, 20000)
            harness.settle(window)
            return page()
        }

        function item(parent, name) {
            var found = Items.find(parent, name)
            verify(found, name)
            return found
        }

        function lockPage() {
            return harness.find(window, "lockLoader").item
        }

        function lockItem(name) {
            return item(lockPage(), name)
        }

        function pick(list, index) {
            Items.pick(journey, Pen, list, index)
        }

        function requestCount(action) {
            return RealFacade.serverRequests(action).length
        }

        function waitForRequests(action, count) {
            tryVerify(function() { return requestCount(action) === count }, 20000,
                      count + " request(s) " + action)
            return RealFacade.serverRequests(action)[count - 1]
        }

        // An unconfigured device through the configuration page: Oak, Birch House, West.
        function configure() {
            // The page comes up at once; the stores request goes out beside it.
            var config = waitForPage("qrc:/pages/configPage.qml")
            waitForRequests("getDrpStores", 1)
            compare(item(config, "storeList").displayText, "Select Store")
            tryCompare(item(config, "storeList"), "count", 2)
            pick(item(config, "storeList"), 1)
            compare(waitForRequests("getDrpFacility", 1).store_code, "S2")
            tryCompare(item(config, "facilityList"), "count", 2)
            pick(item(config, "facilityList"), 0)
            compare(waitForRequests("getDrpUnit", 1).facility_code, "F1")
            tryCompare(item(config, "unitList"), "count", 2)
            pick(item(config, "unitList"), 1)
            return config
        }

        function enterPin(digits) {
            for (var i = 0; i < digits.length; ++i)
                Pen.tap(lockItem("pinKey" + digits.charAt(i)))
        }

        // "Finish" with the three choices: only an accepted configuration makes the device a
        // configured one, which goes on to the login page now and after a restart; a refusal
        // shows the server's message, a missing endpoint the request for a valid configuration.
        function test_finish_data() {
            return [
                { tag: "accepted", endpoint: true, refusal: "", requests: 1, message: "",
                  page: "qrc:/pages/LoginPage.qml", names: ["Oak", "Birch House", "West"] },
                { tag: "refused", endpoint: true, refusal: "This unit has no free device places", requests: 1,
                  message: "This unit has no free device places", page: "qrc:/pages/configPage.qml", names: ["", "", ""] },
                { tag: "no endpoint", endpoint: false, refusal: "", requests: 0, message: "Please select valid configuration",
                  page: "qrc:/pages/configPage.qml", names: ["", "", ""] }
            ]
        }

        function test_finish(data) {
            start()
            if (data.refusal !== "")
                RealFacade.setServerRefusal("configureDevice", data.refusal)
            var config = configure()
            if (!data.endpoint)
                RealFacade.setSetting("MOBILE_URL", "")
            Pen.tap(item(config, "finishButton"))
            var popup = item(config, "configMessagePopup")
            if (data.requests > 0) {
                compare(popup.popupBody, "Configuring device...")
                waitForRequests("configureDevice", data.requests)
            }
            if (data.message !== "") {
                tryCompare(popup, "popupBody", data.message, 20000)
                verify(popup.visible)
            }
            var shown = waitForPage(data.page)
            compare(requestCount("configureDevice"), data.requests)
            if (data.page === "qrc:/pages/LoginPage.qml") {
                waitForRequests("getAllUser", 1)
                tryCompare(item(shown, "userList"), "count", 2)
            }
            compare([facade.getSettingsvalue("STORE_NAME"), facade.getSettingsvalue("FACILITY_NAME"),
                     facade.getSettingsvalue("UNIT_NAME")], data.names)

            if (!data.endpoint)
                RealFacade.setSetting("MOBILE_URL", RealFacade.serverUrl.toString())
            restart()
            waitForPage(data.page)
        }

        // The unit list stays offered when the server answers with the units the page already
        // shows: the facility list opened and closed without a change keeps the unit chosen, and
        // another facility whose units have the same names offers them for a new choice.
        function test_unit_list_after_an_unchanged_answer() {
            start()
            var config = configure()
            var units = item(config, "unitList")
            answers.clear()
            pick(item(config, "facilityList"), 0)
            compare(waitForRequests("getDrpUnit", 2).facility_code, "F1")
            tryVerify(function() {
                return answers.signalArguments.some(function(args) { return args[2] === "UNITS" })
            }, 20000, "the answer to the second unit request")
            compare(units.count, 2)
            compare(units.displayText, "West")

            pick(item(config, "facilityList"), 1)
            compare(waitForRequests("getDrpUnit", 3).facility_code, "F2")
            tryCompare(units, "count", 2, 20000)
            pick(units, 0)
            Pen.tap(item(config, "finishButton"))
            var configuration = waitForRequests("configureDevice", 1)
            compare([configuration.store_code, configuration.facility_code, configuration.unit_code], ["S2", "F2", "U1"])
            waitForPage("qrc:/pages/LoginPage.qml")
        }

        // A user name refused for too many failed logins is told so, also with the right password.
        function test_throttled_login_says_why() {
            start()
            Pen.tap(item(configure(), "finishButton"))
            var login = waitForPage("qrc:/pages/LoginPage.qml")
            tryCompare(item(login, "userList"), "count", 2, 20000)
            pick(item(login, "userList"), 0)
            var popup = item(login, "loginMessagePopup")
            function submit(password) {
                var field = item(login, "passwordField")
                Pen.tap(field)
                for (var i = 0; i < password.length; ++i)
                    keyClick(password.charAt(i))
                keyClick(Qt.Key_Enter)
                verify(popup.visible)
                var shown = popup.popupBody
                Pen.tap(item(popup, "popupCloseButton"))
                verify(!popup.visible)
                return shown
            }
            for (var attempt = 0; attempt < 5; ++attempt)
                compare(submit("Wrong9z"), "The Username or Password you entered is wrong.")
            var refusal = submit("Secret1x")
            verify(/^Too many failed logins for this user\. Please try again in (59|60) seconds\.$/.test(refusal), refusal)
            compare(requestCount("loginUser"), 0)
        }

        function test_new_device_to_a_lock_down_that_survives_a_restart() {
            start()
            var config = configure()
            Pen.tap(item(config, "finishButton"))
            compare(item(config, "configMessagePopup").popupBody, "Configuring device...")
            var configuration = waitForRequests("configureDevice", 1)
            compare([configuration.store_code, configuration.facility_code, configuration.unit_code], ["S2", "F1", "U2"])

            // The accepted configuration brings the users and the login page.
            var login = waitForPage("qrc:/pages/LoginPage.qml")
            waitForRequests("getAllUser", 1)
            tryCompare(item(login, "userList"), "count", 2)
            verify(item(login, "backArrow").visible)
            pick(item(login, "userList"), 0)
            compare(item(login, "userList").displayText, "alice")
            var field = item(login, "passwordField")
            Pen.tap(field)
            verify(field.activeFocus)
            var password = "Secret1x"
            for (var i = 0; i < password.length; ++i)
                keyClick(password.charAt(i))
            keyClick(Qt.Key_Enter)
            compare(item(login, "loginMessagePopup").popupBody, "Please wait, validating password.")
            var check = waitForRequests("loginUser", 1)
            compare([check.username, check.password], ["alice", "Secret1x"])

            // The server's confirmation leads to the loading page; the finished sync fills it.
            var loading = waitForPage("qrc:/pages/LoadingPage.qml")
            compare(facade.getSettingsvalue("USER_NAME"), "alice")
            facade.dataSynced()
            compare(item(loading, "progressText").text, "98 %")

            // The main window comes up locked.
            var app = waitForPage("qrc:/pages/AppWindow.qml")
            tryCompare(lockPage(), "visible", true)
            compare(lockItem("lockMachineNo").text, "Machine No. M-17")
            compare(lockItem("lockUserButton").text, "alice")
            compare(lockItem("lockPlaceText").text, "Oak - Birch House - West")
            verify(lockItem("lockRestartButton").visible)
            verify(!lockItem("lockSupportMessage").visible)
            enterPin("1234")
            verify(!facade.screenLocked)
            verify(!lockPage().visible)
            verify(app.visible)

            // Locked from the main window, three wrong PINs lock the device down.
            Pen.tap(item(app, "lockButton"))
            verify(lockPage().visible)
            var steps = [
                { restart: true, label: "alice", text: "There are 2 attemts left to lock down device,\nplease remember correct PIN or ask your manager to unlock." },
                { restart: true, label: "alice", text: "There is 1 attemt left to lock down device,\nplease do not try until you remember or get correct PIN." },
                { restart: false, label: "Reset", text: lockedDownText }
            ]
            for (var attempt = 0; attempt < steps.length; ++attempt) {
                compare(lockItem("lockEnterText").text, "Enter passcode")
                enterPin("0000")
                compare(facade.unlockAttempts, attempt + 1)
                verify(lockPage().visible)
                compare(lockItem("lockRestartButton").visible, steps[attempt].restart)
                compare(lockItem("lockUserButton").text, steps[attempt].label)
                verify(lockItem("lockSupportMessage").visible)
                compare(lockItem("lockSupportMessage").text, steps[attempt].text)
            }

            // The third failure starts a wait: the page counts it down and its pad takes no digit,
            // so even the manager's right PIN does not reach the facade.
            verify(/^Try again in (30|29) seconds$/.test(lockItem("lockEnterText").text), lockItem("lockEnterText").text)
            enterPin("9999")
            verify(lockPage().visible)
            compare(facade.unlockAttempts, 3)
            verify(!lockItem("pinMarker0").entered)

            // A restart keeps the lock-down: the main window comes up locked with the same texts.
            restart()
            waitForPage("qrc:/pages/AppWindow.qml")
            tryCompare(lockPage(), "visible", true)
            compare(facade.unlockAttempts, 3)
            verify(!lockItem("lockRestartButton").visible)
            compare(lockItem("lockUserButton").text, "Reset")
            verify(lockItem("lockSupportMessage").visible)
            compare(lockItem("lockSupportMessage").text, lockedDownText)
            // The wait goes on after the restart.
            verify(/^Try again in [1-3]?[0-9] seconds$/.test(lockItem("lockEnterText").text), lockItem("lockEnterText").text)
            enterPin("9999")
            compare(facade.unlockAttempts, 3)
            verify(lockPage().visible)

            // Once it is over, the user's own PIN no longer opens it; after the wait that failure
            // earns, the manager's master PIN does.
            RealFacade.passTime(30000)
            tryCompare(lockItem("lockEnterText"), "text", "Enter passcode")
            enterPin("1234")
            compare(facade.unlockAttempts, 4)
            verify(lockPage().visible)
            compare(lockItem("lockSupportMessage").text, lockedDownText)
            verify(/^Try again in (60|59) seconds$/.test(lockItem("lockEnterText").text), lockItem("lockEnterText").text)
            RealFacade.passTime(60000)
            tryCompare(lockItem("lockEnterText"), "text", "Enter passcode")
            enterPin("9999")
            verify(!lockPage().visible)
            compare(facade.unlockAttempts, 0)
            // The device report names who opened the locked-down device.
            tryVerify(function() {
                return RealFacade.serverRequests("unitHealthStatus").some(function(report) {
                    return report.reset_passcode_by === "MGR"
                })
            }, 30000, "a device report naming the manager")
        }
    }
}
