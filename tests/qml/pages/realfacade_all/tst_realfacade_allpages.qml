import QtQuick 2.11
import QtTest 1.2
import RealFacadeHost 1.0

// Every page and popup of the user interface, opened where the application opens it, over the
// application's own facade and the demo care server with its facility (a store, a care home of two
// units, three users, 120 residents, paper forms, order pages and admission books). The device is
// configured and the user logged in through the facade's own calls, as the pages make them. Each
// page is shown, rendered and saved as a screenshot "<tag>.png" (1404 x 1872) for review; the run
// fails on any QML warning that no test takes, so a name or type the pages expect of the facade
// and it lacks shows here.
Item {
    id: root
    width: 1404
    height: 1872

    TestCase {
        name: "RealFacadeAllPages"
        when: windowShown

        readonly property string store: "Vardeon Demo Pharmacy"
        readonly property string careHome: "Maple Court Care Home"
        // A resident with allergies and two order pages.
        readonly property string residentCode: "RES-0003"
        property Item window: null
        property QtObject facade: null

        function cleanup() {
            window = null
            facade = null
            RealFacade.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        // A new device whose settings name the demo server alone: the configuration page.
        function start() {
            RealFacade.prepare()
            verify(RealFacade.startDemoServer())
            verify(RealFacade.writeSettings({}))
            window = RealFacade.start(root)
            verify(window !== null)
            facade = RealFacade.facade
            tryCompare(loader(), "status", Loader.Ready)
            tryCompare(facade, "stores", [store], 30000)
        }

        function waitForPage(url) {
            tryCompare(loader(), "source", url, 30000)
            tryCompare(loader(), "status", Loader.Ready)
            return loader().item
        }

        // The demo store, care home and East Wing chosen as the configuration page chooses them;
        // the accepted configuration brings the login page with the demo users.
        function configure() {
            start()
            facade.getFacilities_api(store)
            tryCompare(facade, "facilities", [careHome], 30000)
            facade.getunits_api(careHome)
            tryCompare(facade, "units", ["East Wing", "West Wing"], 30000)
            facade.configureDevice_api(store, careHome, "East Wing")
            tryCompare(facade, "users", ["nurse.anna", "nurse.ben", "dr.clark", "sup.dana"], 30000)
            return waitForPage("qrc:/pages/LoginPage.qml")
        }

        // Anna logs in with her PIN. The loading page fills its bar by the second; once the
        // residents and paper types are in, the test tells it of the finished sync as nothing in
        // the application does, and the main window comes up locked, as after every login.
        function logIn() {
            configure()
            verify(facade.checkValidUser_api("nurse.anna", "1234"))
            waitForPage("qrc:/pages/LoadingPage.qml")
            tryVerify(function() { return facade.residentModel.rowCount() === 120 }, 60000, "residents")
            tryVerify(function() { return facade.getBlankPaperPath() !== "" }, 30000, "paper types")
            facade.dataSynced()
            var app = waitForPage("qrc:/pages/AppWindow.qml")
            verify(facade.screenLocked)
            return app
        }

        function startMainWindow() {
            var app = logIn()
            facade.unlockScreen("1234")
            verify(!facade.screenLocked)
            return app
        }

        // The resident opened from the resident list page, as a tap on its row opens it.
        function openResident() {
            find("residentList_page").openResident(residentCode)
            tryVerify(function() { return find("residentDetailPage").visible }, 30000, "resident details")
            tryVerify(function() { return facade.patientOrders.length === 2 }, 30000, "order pages")
        }

        function residentOpened() {
            startMainWindow().navigate(1)
            openResident()
        }

        function loader() {
            return harness.find(window, "rootPageLoader")
        }

        function find(name) {
            var item = harness.find(window, name)
            verify(item !== null, name)
            return item
        }

        function section(index, name) {
            var app = startMainWindow()
            app.navigate(index)
            return find(name)
        }

        // The resident's newest order page, opened from the resident's details: the server's
        // ink, page address and history.
        function prescriptionEditor() {
            residentOpened()
            find("residentDetailPage").openOrder(0)
            var editor = find("prescriptionEditor")
            tryVerify(function() { return editor.visible }, 30000, "prescription editor")
            return editor
        }

        function admissionEditor() {
            residentOpened()
            find("tabletWindowProperties").createNewAdmission()
            tryVerify(function() { return find("admissionEditor").visible }, 30000, "admission editor")
            return find("admissionEditor")
        }

        // Shows the item where it is, checks that it and every item above it are visible, and
        // saves the window as "<name>.png".
        function shot(name, item) {
            verify(item !== null, name)
            harness.settle(window)
            for (var i = item; i && i !== window; i = i.parent)
                verify(i.visible, name + ": " + i)
            verify(harness.saveScreenshot(window, name) !== "", name)
        }

        // A popup of a page: shown, saved, hidden again.
        function popup(name, item) {
            item.visible = true
            shot(name, item)
            item.visible = false
        }

        function test_pages_data() {
            return [
                { tag: "configuration" }, { tag: "login" }, { tag: "lock" }, { tag: "main window" },
                { tag: "settings" }, { tag: "prescription editor" }, { tag: "admission editor" }
            ]
        }

        function test_pages(data) {
            switch (data.tag) {
            case "configuration":
                start()
                shot("configuration-page", find("configPage"))
                popup("configuration-message", find("configMessagePopup"))
                find("frameSupportLoader").source = "qrc:/pages/WiFiPage.qml"
                shot("frame-wifi-page", find("WiFiPage"))
                break
            case "login":
                configure()
                shot("login-page", find("LoginPage"))
                popup("login-message", find("loginMessagePopup"))
                find("LoginPage").forgetPasswordMode = true
                shot("forgot-password-dialog", find("forgetPasswordDialog"))
                find("LoginPage").forgetPasswordMode = false
                facade.loadingResidentsData()
                shot("loading-page", find("LoadingPage"))
                break
            case "lock":
                logIn()
                shot("lock-page", find("LockPage"))
                popup("lock-confirmation", find("lockConfirmPopup"))
                facade.screenDoubleLock = true
                shot("sleep-screen", find("ScreenDoubleLock"))
                facade.screenDoubleLock = false
                facade.restart()
                shot("restarting-page", find("restartingMessage"))
                break
            case "main window":
                var app = startMainWindow()
                shot("main-window", find("sideDrawer"))
                popup("access-denied", find("accessDeniedPopup"))
                popup("battery-warning", find("batteryWarning"))
                var properties = find("tabletWindowProperties")
                properties.showMessage(false, "You will be logged out to change the user\n\nAre You sure ?", false, true)
                shot("message-bubble", find("notificationBubble"))
                properties.resetBubble()

                app.navigate(0)
                // The counters and the time of the last sync come with the device report.
                facade.onDashboardRefreshClicked()
                tryVerify(function() { return facade.lastSyncDate !== "" }, 30000, "device report")
                shot("dashboard-page", find("DashboardPage"))
                // The sub-pages open over the dashboard and close themselves, as their buttons do
                // (the pending orders page shares the binder's filters and puts them back).
                var dashboard = find("DashboardPage")
                dashboard.openSubView("qrc:/pages/PendingOrdersPage.qml")
                shot("pending-orders-page", find("PendingOrdersPage"))
                find("PendingOrdersPage").close()
                dashboard.openSubView("qrc:/pages/PrinterQueuePage.qml")
                shot("printer-queue-page", find("PrinterQueuePage"))
                find("PrinterQueuePage").close()

                app.navigate(1)
                shot("resident-list-page", find("residentList_page"))
                popup("resident-unit-menu", find("residentUnitMenu"))
                openResident()
                compare(find("detailName").text, "Dorothy Carver")
                compare(find("detailSexAge").text.indexOf("(Female, "), 0)
                shot("resident-detail-page", find("residentDetailPage"))

                app.navigate(2)
                var binder = find("binderForViewer")
                binder.refresh()
                tryVerify(function() { return facade.binderViewerProxyModel.rowCount() > 0 }, 30000, "binder")
                tryCompare(binder, "loadingShown", false, 30000)
                shot("binder-page", find("binder_page"))
                popup("binder-calendar", find("binderCalendar"))
                popup("binder-unit-menu", find("binderUnitMenu"))
                popup("binder-legend", find("binderLegend"))
                popup("binder-notice", find("binderNotice"))

                app.navigate(4)
                shot("help-page", find("HelpPage"))
                break
            case "settings":
                var settings = section(3, "SettingsPage")
                shot("settings-page", settings)
                settings.openSupportPage("qrc:/pages/WiFiPage.qml")
                shot("wifi-page", find("WiFiPage"))
                find("WiFiPage").ssidConnectMode = true
                shot("wifi-connect-dialog", find("ssidConnectDialog"))
                settings.openSupportPage("qrc:/pages/PrinterPage.qml")
                shot("printer-page", find("PrinterPage"))
                popup("printer-message", find("printerMessage"))
                settings.openSupportPage("qrc:/pages/GeneralSettingsPage.qml")
                shot("general-settings-page", find("GeneralSettingsPage"))
                popup("general-settings-confirmation", find("confirmPopup"))
                settings.openSupportPage("qrc:/pages/ProfilePage.qml")
                var profile = find("ProfilePage")
                shot("profile-page", profile)
                profile.openEditor(profile.rows[0])
                shot("profile-edit-dialog", find("editProfileDialog"))
                profile.editFieldsMode = false
                profile.changePasswordMode = true
                shot("profile-password-dialog", find("changePasswordDialog"))
                break
            case "prescription editor":
                var editor = prescriptionEditor()
                shot("prescription-editor", editor)
                popup("prescription-history", find("historyBubble"))
                popup("prescription-resident-info", find("residentInfoBubble"))
                popup("prescription-instructions", find("instructionDialog"))
                popup("prescription-lu-codes", find("luDialog"))
                popup("prescription-print-question", harness.find(editor, "printQuestion"))
                popup("prescription-print-popup", harness.find(editor, "_printPopup"))
                break
            case "admission editor":
                var book = admissionEditor()
                shot("admission-editor", book)
                popup("admission-print-question", harness.find(book, "printQuestion"))
                popup("admission-print-popup", harness.find(book, "_printPopup"))
                break
            }
        }
    }
}
