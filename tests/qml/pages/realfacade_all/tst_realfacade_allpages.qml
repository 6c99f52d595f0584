import QtQuick 2.11
import QtTest 1.2
import RealFacadeHost 1.0

// Every page and popup of the user interface, opened where the application opens it, over the
// application's own facade with a small facility (stores, two users, residents, paper types with
// their form images) served by a fake care server. Each is shown, rendered and saved as a
// screenshot "<tag>.png" (1404 x 1872) for review; the run fails on any QML warning that no test
// takes, so a name or type the pages expect of the facade and it lacks shows here.
Item {
    id: root
    width: 1404
    height: 1872

    TestCase {
        name: "RealFacadeAllPages"
        when: windowShown

        property Item window: null
        property QtObject facade: null
        readonly property var configured: ({
            STORE_CODE: "S1", FACILITY_CODE: "F1", UNIT_CODE: "U1", MACHINE_NO: "M-17",
            STORE_NAME: "Maple Store", FACILITY_NAME: "Maple Court", UNIT_NAME: "North",
            UUID_CODE: "4f1c2a7e-demo", WIFI_MAC_ADDRESS: "02:00:00:00:00:01",
            DARFT_COUNT: "02", PATIENTS_COUNT: "06", PRINT_COUNT: "04",
            INFORMATION_TITLE: "Flu season", INFORMATION_MESSAGE: "Vaccination round on Thursday, all units.",
            BROADCAST_MESSAGE: "Fire drill at 15:00"
        })

        function cleanup() {
            window = null
            facade = null
            RealFacade.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function resident(code, name, room, allergies) {
            var allergyData = allergies.map(function(a) { return { allergy: a } })
            return {
                name: name, patient_birth_dt: "01/02/1940", room_no: room, unit_name: "North", unit_code: "U1",
                patient_odb: "ODB-" + code, patient_code: code, patient_sex: "F",
                metadata: { patient_code: code, patient_name: name }, allergyData: allergyData, pageInfoData: []
            }
        }

        // The facility the fake care server answers with.
        function serveFacility() {
            verify(RealFacade.startServer())
            RealFacade.setServerReply("getDrpStores", { storesData: [
                { store_name: "Maple Store", store_code: "S1" }, { store_name: "Oak Store", store_code: "S2" }] })
            RealFacade.setServerReply("getAllUser", { userData: [{ username: "alice" }, { username: "dora" }] })
            RealFacade.setServerReply("getResidentWithDetailList", { patientData: [
                resident("P1", "Brown, Ann", "101", ["Penicillin"]),
                resident("P2", "Chen, Li", "102", []),
                resident("P3", "Diaz, Rosa", "103", ["Latex", "Peanuts"]),
                resident("P4", "Evans, Tom", "104", []),
                resident("P5", "Fischer, Eva", "105", ["Sulfa"]),
                resident("P6", "Gupta, Raj", "106", [])] })
            RealFacade.writeSession(
                [{ name: "alice", code: "U1", roleGroup: "APP_USER", roleCode: "NUR", pin: "1234", password: "Secret#1" },
                 { name: "dora", code: "U4", roleGroup: "APP_USER", roleCode: "NURDOC", pin: "4321", password: "Doctor#1" }],
                { APP_USER: { DASHBORD: "X", RESIDENT: "X", BINDER: "X", SETTING: "X", HELP: "X", PRESCRIPTION: "X",
                              NEWADMISSION: "X", SETTINGFACTRESET: "X", SETTINGRECONFIG: "X", SETTINGWIFI: "X" } })
        }

        function start(settings) {
            RealFacade.prepare()
            serveFacility()
            verify(RealFacade.writeSettings(settings))
            window = RealFacade.start(root)
            verify(window !== null)
            facade = RealFacade.facade
            tryCompare(loader(), "status", Loader.Ready)
        }

        function withUser() {
            var values = {}
            for (var key in configured)
                values[key] = configured[key]
            values.USER_CODE = "U1"
            values.USER_NAME = "alice"
            values.ROLE_GROUP_CODE = "APP_USER"
            values.ROLE_CODE = "NUR"
            return values
        }

        // Alice logged in and unlocked, the residents and the paper types loaded.
        function startMainWindow() {
            start(withUser())
            verify(RealFacade.loadPaperTypes())
            tryVerify(function() { return facade.residentModel.rowCount() === 6 }, 10000, "residents")
            facade.unlockScreen("1234")
            verify(!facade.screenLocked)
            return loader().item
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

        function prescriptionEditor() {
            startMainWindow()
            var properties = find("tabletWindowProperties")
            properties.enablePrescriptionEdit = true
            properties.switchPresciptionEditor(true, true, "", false, 1)
            return find("prescriptionEditor")
        }

        function admissionEditor() {
            startMainWindow()
            find("tabletWindowProperties").createNewAdmission()
            tryVerify(function() { return find("admissionEditor").visible }, 10000, "admission editor")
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
                start({})
                tryCompare(facade, "stores", ["Maple Store", "Oak Store"], 10000)
                shot("configuration-page", find("configPage"))
                popup("configuration-message", find("configMessagePopup"))
                find("frameSupportLoader").source = "qrc:/pages/WiFiPage.qml"
                shot("frame-wifi-page", find("WiFiPage"))
                break
            case "login":
                start(configured)
                tryCompare(facade, "users", ["alice", "dora"], 10000)
                shot("login-page", find("LoginPage"))
                popup("login-message", find("loginMessagePopup"))
                find("LoginPage").forgetPasswordMode = true
                shot("forgot-password-dialog", find("forgetPasswordDialog"))
                find("LoginPage").forgetPasswordMode = false
                facade.loadingResidentsData()
                shot("loading-page", find("LoadingPage"))
                break
            case "lock":
                start(withUser())
                verify(facade.screenLocked)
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
                shot("dashboard-page", find("DashboardPage"))
                var view = find("dashboardSubViewLoader")
                view.visible = true
                view.source = "qrc:/pages/PendingOrdersPage.qml"
                shot("pending-orders-page", find("PendingOrdersPage"))
                view.source = "qrc:/pages/PrinterQueuePage.qml"
                shot("printer-queue-page", find("PrinterQueuePage"))
                view.source = ""

                app.navigate(1)
                shot("resident-list-page", find("residentList_page"))
                popup("resident-unit-menu", find("residentUnitMenu"))
                facade.patientDeatilsReady()
                shot("resident-detail-page", find("residentDetailPage"))

                app.navigate(2)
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
