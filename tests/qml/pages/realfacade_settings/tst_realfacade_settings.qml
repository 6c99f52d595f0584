import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import RealFacadeHost 1.0

// The dashboard, settings, general settings, profile and help pages over the application's own
// facade: a logged-in user on a temporary data folder, unlocked with the PIN, with a fake care
// server as the endpoint. The pages show what the facade's stores and the server's replies hold,
// and build without a QML warning (the run fails on any warning that no test takes).
Item {
    id: root
    width: 1404
    height: 1872

    TestCase {
        name: "RealFacadeSettings"
        when: windowShown

        property Item window: null
        property Item app: null
        property QtObject facade: null

        function init() {
            RealFacade.prepare()
            verify(RealFacade.startServer())
        }

        function cleanup() {
            app = null
            window = null
            facade = null
            RealFacade.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        // A configured device with alice logged in; rights of her role group as given; extra
        // settings over the defaults.
        function startLoggedIn(rights, settings) {
            var values = {
                STORE_CODE: "S1", FACILITY_CODE: "F1", UNIT_CODE: "U1", MACHINE_NO: "M-17",
                UUID_CODE: "4f1c2a7e-test", WIFI_MAC_ADDRESS: "02:00:00:00:00:01",
                USER_CODE: "U1", USER_NAME: "alice", ROLE_GROUP_CODE: "APP_USER", ROLE_CODE: "NUR"
            }
            for (var key in settings || {})
                values[key] = settings[key]
            verify(RealFacade.writeSettings(values))
            RealFacade.writeSession(
                [{ name: "alice", code: "U1", roleGroup: "APP_USER", roleCode: "NUR", pin: "1234", password: "Secret#1" }],
                { APP_USER: rights || {} })
            window = RealFacade.start(root)
            verify(window !== null)
            facade = RealFacade.facade
            var loader = harness.find(window, "rootPageLoader")
            tryCompare(loader, "status", Loader.Ready)
            app = loader.item
            verify(facade.screenLocked)
            facade.unlockScreen("1234")
            verify(!facade.screenLocked)
            harness.settle(window)
        }

        function section(index, name) {
            app.navigate(index)
            var page = harness.find(app, name)
            verify(page !== null && page.visible, name)
            harness.settle(window)
            return page
        }

        function tileValue(page, tile) {
            return harness.find(harness.find(page, tile), "tileValue").text
        }

        function touchFile(path) {
            verify(RealFacade.writePng(path, 10, 10) !== "")
        }

        function test_dashboard_counters_from_the_stores() {
            startLoggedIn({ DASHBORD: "X" }, {
                DARFT_COUNT: "02", PATIENTS_COUNT: "120", PRINT_COUNT: "07",
                INFORMATION_TITLE: "Flu season", INFORMATION_MESSAGE: "<b>Vaccinate</b> residents",
                BROADCAST_MESSAGE: "Fire drill at 3" })
            var page = section(0, "DashboardPage")
            compare(tileValue(page, "draftTile"), "02")
            compare(tileValue(page, "residentTile"), "120")
            compare(tileValue(page, "todayOrdersTile"), "07")
            compare(harness.find(page, "dashboardInfoTitle").text, "Flu season")
            compare(harness.find(page, "dashboardInfoMsg").text, "<b>Vaccinate</b> residents")
            compare(harness.find(page, "broadcastMsg").text, "Fire drill at 3")
            // Orders and print pages waiting in the order manager's folders.
            compare(tileValue(page, "pendingOrdersTile"), "00")
            compare(tileValue(page, "printQueueTile"), "00")
            touchFile("prescriptionOrders/p1.sbin")
            touchFile("prescriptionOrders/p2.sbin")
            touchFile("admissionOrders/b1.ajbin")
            touchFile("printQueue/page1.png")
            touchFile("printQueue/page2.png")
            facade.updatePendingOrdersCounter()
            tryCompare(harness.find(harness.find(page, "pendingOrdersTile"), "tileValue"), "text", "03")
            tryCompare(harness.find(harness.find(page, "printQueueTile"), "tileValue"), "text", "02")
            compare(facade.pendingPrescriptionCount, 2)
            compare(facade.pendingAdmissionCount, 1)
            harness.saveScreenshot(window, "realfacade-dashboard")

            // The print queue over the dashboard lists the two waiting pages.
            Pen.tap(harness.find(page, "printQueueTile"))
            var loader = harness.find(page, "dashboardSubViewLoader")
            tryCompare(loader, "status", Loader.Ready)
            harness.settle(window)
            compare(harness.find(loader.item, "queueTotal").text, "2")
            harness.saveScreenshot(window, "realfacade-printer-queue")
        }

        function test_dashboard_refresh_asks_the_server() {
            startLoggedIn({ DASHBORD: "X" })
            var page = section(0, "DashboardPage")
            compare(tileValue(page, "residentTile"), "00")
            RealFacade.setServerReply("getDashboard", { draft_count: "3", patient_count: "12", print_count: "5" })
            Pen.tap(harness.find(page, "dashboardRefresh"))
            verify(window.loadingIndicatorVisible)
            tryCompare(harness.find(harness.find(page, "residentTile"), "tileValue"), "text", "12", 10000)
            compare(tileValue(page, "draftTile"), "03")
            compare(tileValue(page, "todayOrdersTile"), "05")
            verify(RealFacade.serverActions().indexOf("getDashboard") >= 0)
        }

        function test_refused_report_after_a_refresh_shows_the_servers_message() {
            startLoggedIn({ DASHBORD: "X" }, { DARFT_COUNT: "01", PATIENTS_COUNT: "02", PRINT_COUNT: "03" })
            var page = section(0, "DashboardPage")
            RealFacade.setServerRefusal("unitHealthStatus", "Unit <i>U1</i> is not known")
            Pen.tap(harness.find(page, "dashboardRefresh"))
            var properties = harness.find(window, "tabletWindowProperties")
            tryCompare(properties, "text", "Unit <i>U1</i> is not known", 10000)
            verify(harness.find(window, "notificationBubble").visible)
            verify(properties.singleButton)
            verify(!window.loadingIndicatorVisible)
        }

        function test_settings_entries_by_the_users_rights() {
            startLoggedIn({ SETTINGFACTRESET: "X", SETTINGRECONFIG: "N", SETTINGWIFI: "X" })
            var page = section(3, "SettingsPage")
            verify(harness.find(page, "factoryResetEntry").enabled)
            verify(!harness.find(page, "reconfigureEntry").enabled)
            verify(harness.find(page, "wifiEntry").enabled)
            verify(harness.find(page, "changeUserEntry").enabled)
            harness.saveScreenshot(window, "realfacade-settings")
        }

        function test_reconfigure_names_the_unsent_orders() {
            startLoggedIn({ SETTINGRECONFIG: "X" })
            touchFile("prescriptionOrders/p1.sbin")
            touchFile("admissionOrders/b1.ajbin")
            facade.updatePendingOrdersCounter()
            tryCompare(facade, "pendingAdmissionCount", 1)
            tryCompare(facade, "pendingPrescriptionCount", 1)
            var page = section(3, "SettingsPage")
            Pen.tap(harness.find(page, "reconfigureEntry"))
            var properties = harness.find(window, "tabletWindowProperties")
            compare(properties.text,
                    "You will be logged out to change the configuration\n2 unsent orders will be deleted.\n\nAre You sure ?")
            // "No" leaves everything as it was.
            properties.answerBubble(false)
            compare(facade.pendingPrescriptionCount, 1)
        }

        function test_general_settings() {
            startLoggedIn({})
            var settings = section(3, "SettingsPage")
            Pen.tap(harness.find(settings, "generalSettingsEntry"))
            var page = harness.find(settings, "GeneralSettingsPage")
            verify(page !== null)
            harness.settle(window)
            compare(harness.find(page, "installedVersion").text, facade.softwareVersion)
            compare(harness.find(page, "offeredVersion").text, "Software is up to date")
            verify(!harness.find(page, "updateButton").visible)
            verify(!harness.find(page, "updateProgress").visible)

            // The switch writes the setting through the facade and follows it.
            var toggle = harness.find(page, "autoUpdateSwitch")
            var before = facade.autoUpdate
            compare(toggle.active, before !== 0)
            Pen.tap(toggle)
            compare(facade.autoUpdate, before !== 0 ? 0 : 1)
            compare(RealFacade.setting("AUTO_UPDATE_STATUS"), before !== 0 ? "0" : "1")
            compare(toggle.active, facade.autoUpdate !== 0)

            // A download in progress shows the percentage.
            facade.newSoftwareVersion = { version: "1.0.199" }
            facade.updateProgress = 42.5
            harness.settle(window)
            harness.saveScreenshot(window, "realfacade-general-settings")
        }

        function test_profile_in_the_settings_loader() {
            startLoggedIn({})
            var settings = section(3, "SettingsPage")
            settings.openSupportPage("qrc:/pages/ProfilePage.qml")
            var page = harness.find(settings, "ProfilePage")
            verify(page !== null)
            harness.settle(window)
            // The logged-in user's record from the users file.
            compare(harness.find(harness.find(page, "nameRow"), "profileValue").text, "Name of alice")
            compare(harness.find(harness.find(page, "usernameRow"), "profileValue").text, "alice")
            compare(harness.find(harness.find(page, "user_emailRow"), "profileValue").text, "alice@example.org")
            harness.saveScreenshot(window, "realfacade-profile")

            // The edit dialog judges the input by the facade's own rules.
            Pen.tap(harness.find(page, "phoneRow"))
            var dialog = harness.find(page, "editProfileDialog")
            verify(dialog.visible)
            var field = harness.find(dialog, "editDialogField")
            field.text = "12ab"
            compare(harness.find(dialog, "editDialogAlert").text, "Input is not valid")
            verify(!harness.find(dialog, "editDialogSubmit").enabled)
            field.text = "0123456789"
            verify(harness.find(dialog, "editDialogSubmit").enabled)
            harness.saveScreenshot(window, "realfacade-profile-edit")
        }

        function test_profile_edit_through_the_server_data() {
            return [
                { tag: "accepted", refuse: false, message: "OK", open: false },
                { tag: "refused", refuse: true, message: "Phone number already in use", open: true }
            ]
        }

        function test_profile_edit_through_the_server(data) {
            startLoggedIn({})
            if (data.refuse)
                RealFacade.setServerRefusal("updateUser", data.message)
            else
                RealFacade.setServerReply("updateUser", {})
            var settings = section(3, "SettingsPage")
            settings.openSupportPage("qrc:/pages/ProfilePage.qml")
            var page = harness.find(settings, "ProfilePage")
            Pen.tap(harness.find(page, "phoneRow"))
            var dialog = harness.find(page, "editProfileDialog")
            harness.find(dialog, "editDialogField").text = "0123456789"
            Pen.tap(harness.find(dialog, "editDialogSubmit"))
            var popup = harness.find(dialog, "editDialogPopup")
            tryCompare(harness.find(popup, "popupBody"), "text", data.message, 10000)
            verify(RealFacade.serverActions().indexOf("updateUser") >= 0)
            // Closing the answer closes the dialog only after a success.
            Pen.tap(harness.find(popup, "popupCloseButton"))
            compare(dialog.visible, data.open)
        }

        function test_help_shows_the_downloaded_guide() {
            startLoggedIn({ HELP: "X" })
            RealFacade.servePng("/guide/first.png", 600, 800, 200)
            RealFacade.servePng("/guide/second.png", 600, 800, 80)
            var base = RealFacade.serverUrl.toString().replace(/\/api\/index\.php$/, "")
            RealFacade.setServerReply("getEpaperUserGuide", { userGuideData: [
                { user_guide_doc: base + "/guide/first.png" }, { user_guide_doc: base + "/guide/second.png" }] })
            var page = section(4, "HelpPage")
            compare(harness.find(page, "guideCounter").text, "0/0")
            facade.getUserGuide()
            tryVerify(function() { return facade.userGuide.length === 2 }, 10000, "guide")
            // The page is shown at once; its file is still on its way (the image cannot be read
            // yet) and is loaded again once it has arrived in the data folder.
            var image = harness.find(page, "guideImage")
            tryCompare(image, "status", Image.Ready, 10000)
            var warnings = harness.takeQmlWarnings()
            for (var i = 0; i < warnings.length; ++i)
                verify(warnings[i].indexOf("Cannot open: file:///" + RealFacade.dataDir + "UserGuide/second.png") >= 0, warnings[i])
            compare(image.source.toString(), "file:///" + RealFacade.dataDir + "UserGuide/second.png")
            compare(harness.find(page, "guideCounter").text, "1/2")
            harness.saveScreenshot(window, "realfacade-help")
        }
    }
}
