import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import RealFacadeHost 1.0

// The application's root QML file over the application's own facade on a temporary data
// folder, with a fake care server as the configured endpoint: the first page follows from the
// settings file and the server's replies, and the frames and pages it loads build without a QML
// warning (the run fails on any warning that no test takes).
Item {
    id: root
    width: 1404
    height: 1872

    TestCase {
        name: "RealFacadeShell"
        when: windowShown

        property Item window: null
        readonly property var configured: ({
            STORE_CODE: "S1", FACILITY_CODE: "F1", UNIT_CODE: "U1", MACHINE_NO: "M-17",
            STORE_NAME: "Maple Store", FACILITY_NAME: "Maple Court", UNIT_NAME: "North",
            UUID_CODE: "4f1c2a7e-test", WIFI_MAC_ADDRESS: "02:00:00:00:00:01"
        })

        function init() {
            RealFacade.prepare()
            verify(RealFacade.startServer())
        }

        function cleanup() {
            window = null
            RealFacade.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function withUser(settings, userCode) {
            var copy = {}
            for (var key in settings)
                copy[key] = settings[key]
            copy.USER_CODE = userCode
            copy.USER_NAME = "alice"
            copy.ROLE_GROUP_CODE = "APP_USER"
            copy.ROLE_CODE = "NUR"
            return copy
        }

        function writeSession() {
            RealFacade.writeSession(
                [{ name: "alice", code: "U1", roleGroup: "APP_USER", roleCode: "NUR", pin: "1234", password: "Secret#1" },
                 { name: "dora", code: "U4", roleGroup: "APP_USER", roleCode: "NURDOC", pin: "4321", password: "Doctor#1" }],
                { APP_USER: { DASHBORD: "X", RESIDENT: "X", BINDER: "X", SETTING: "X", HELP: "X" } })
        }

        function start() {
            window = RealFacade.start(root)
            verify(window !== null)
            harness.settle(window)
            return window
        }

        function loader() {
            return harness.find(window, "rootPageLoader")
        }

        function pageSource() {
            return loader().source.toString()
        }

        function test_first_page_data() {
            return [
                { tag: "no endpoint", settings: { MOBILE_URL: "" }, page: "qrc:/pages/configPage.qml", name: "configPage" },
                { tag: "endpoint, device not configured", settings: {}, page: "qrc:/pages/configPage.qml", name: "configPage",
                  wait: "getDrpStores" },
                { tag: "configured, nobody logged in", settings: configured, page: "qrc:/pages/LoginPage.qml", name: "LoginPage",
                  wait: "getAllUser" },
                { tag: "configured, a user logged in", settings: withUser(configured, "U1"), page: "qrc:/pages/AppWindow.qml",
                  name: "sideDrawer", locked: true }
            ]
        }

        function test_first_page(data) {
            verify(RealFacade.writeSettings(data.settings))
            writeSession()
            RealFacade.setServerReply("getDrpStores", { storesData: [
                { store_name: "Maple Store", store_code: "S1" }, { store_name: "Oak Store", store_code: "S2" }] })
            RealFacade.setServerReply("getAllUser", { userData: [{ username: "alice" }, { username: "dora" }] })
            start()
            if (data.wait)
                tryVerify(function() { return RealFacade.serverActions().indexOf(data.wait) >= 0 }, 10000, data.wait)
            tryCompare(loader(), "status", Loader.Ready)
            compare(pageSource(), data.page)
            verify(harness.find(loader().item, data.name) !== null || loader().item.objectName === data.name)
            compare(RealFacade.facade.screenLocked, data.locked === true)
            compare(harness.find(window, "lockLoader").visible, data.locked === true)
            harness.settle(window)
        }

        function test_configuration_frame_offers_the_servers_stores() {
            verify(RealFacade.writeSettings({}))
            RealFacade.setServerReply("getDrpStores", { storesData: [
                { store_name: "Maple Store", store_code: "S1" }, { store_name: "Oak Store", store_code: "S2" }] })
            start()
            tryCompare(RealFacade.facade, "stores", ["Maple Store", "Oak Store"], 10000)
            var page = loader().item
            compare(page.objectName, "configPage")
            compare(harness.find(page, "versionText").text, "Ver# " + RealFacade.facade.softwareVersion)
            verify(harness.find(window, "frameSettingsIcon").visible)
            harness.saveScreenshot(window, "realfacade-config-frame")
        }

        function test_login_frame_lists_the_servers_users() {
            verify(RealFacade.writeSettings(configured))
            writeSession()
            RealFacade.setServerReply("getAllUser", { userData: [{ username: "alice" }, { username: "dora" }] })
            start()
            tryCompare(loader(), "source", "qrc:/pages/LoginPage.qml")
            tryCompare(RealFacade.facade, "users", ["alice", "dora"], 10000)
            var page = loader().item
            compare(harness.find(window, "frameMachineNo").text, "M-17")
            verify(harness.find(page, "submitButton").visible)
            harness.saveScreenshot(window, "realfacade-login-frame")

            // Login finished: the loading page, then the main window under the lock page.
            RealFacade.facade.loadingResidentsData()
            compare(pageSource(), "qrc:/pages/LoadingPage.qml")
            harness.settle(window)
            RealFacade.facade.residentlistReady()
            compare(pageSource(), "qrc:/pages/AppWindow.qml")
            verify(RealFacade.facade.screenLocked)
            var lock = harness.find(window, "lockLoader")
            verify(lock.visible)
            compare(lock.item.objectName, "LockPage")
            harness.settle(window)
        }

        function test_main_window_sections() {
            verify(RealFacade.writeSettings(withUser(configured, "U1")))
            writeSession()
            start()
            tryCompare(loader(), "status", Loader.Ready)
            var app = loader().item
            compare(harness.find(app, "drawerMachineNo").text, "M-17")
            for (var section = 0; section < 5; ++section) {
                app.navigate(section)
                harness.settle(window)
            }
            app.navigate(0)
            harness.saveScreenshot(window, "realfacade-appwindow")
        }

        function test_restart_shows_the_restarting_page() {
            verify(RealFacade.writeSettings(withUser(configured, "U1")))
            writeSession()
            start()
            tryCompare(loader(), "status", Loader.Ready)
            RealFacade.facade.restart()
            var lock = harness.find(window, "lockLoader")
            compare(lock.source.toString(), "qrc:/pages/RestartingPage.qml")
            verify(lock.visible)
            compare(pageSource(), "")
            compare(harness.find(lock.item, "restartingMessage").text, "is restarting...")
            harness.saveScreenshot(window, "realfacade-restarting-page")
        }
    }
}
