import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import RealFacadeHost 1.0
import "../access/items.js" as Items

// A logout and the next login on the demo facility, through the real facade and the demo care
// server: the printer the device was set up with is still the one the print question names.
Item {
    id: root
    width: 1404
    height: 1872

    TestCase {
        id: journey
        name: "LogoutJourney"
        when: windowShown

        readonly property string printQuestion: "Print a copy on Local Printer \"Nurses' station printer\""
        property QtObject facade: null
        property Item window: null

        function init() {
            verify(RealFacade.startDemoServer())
            verify(RealFacade.writeSettings({}))
            window = RealFacade.start(root)
            verify(window !== null)
            facade = RealFacade.facade
        }

        function cleanup() {
            window = null
            facade = null
            RealFacade.stop()
            compare(harness.takeQmlWarnings(), [])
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
            tryCompare(harness.find(window, "rootPageLoader"), "source", url, 30000)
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

        function pick(list, index) {
            Items.pick(journey, Pen, list, index)
        }

        function logIn(login, userIndex, secret) {
            tryVerify(function() { return item(login, "userList").count > userIndex }, 30000, "the users")
            pick(item(login, "userList"), userIndex)
            var field = item(login, "passwordField")
            Pen.tap(field)
            verify(field.activeFocus)
            for (var i = 0; i < secret.length; ++i)
                keyClick(secret.charAt(i))
            keyClick(Qt.Key_Enter)
        }

        function unlock(pin) {
            tryCompare(lockPage(), "visible", true, 20000)
            for (var i = 0; i < pin.length; ++i)
                Pen.tap(item(lockPage(), "pinKey" + pin.charAt(i)))
            verify(!lockPage().visible)
        }

        function printerNamed() {
            return item(window, "printCopyBox").text === printQuestion
                && facade.availablePrintersNames.indexOf("Nurses' station printer") >= 0
        }

        function test_logout_keeps_the_printer() {
            // The device set up with the demo store; nurse.anna logs in and unlocks.
            var config = waitForPage("qrc:/pages/configPage.qml")
            tryCompare(item(config, "storeList"), "count", 1, 30000)
            pick(item(config, "storeList"), 0)
            tryCompare(item(config, "facilityList"), "count", 1, 30000)
            pick(item(config, "facilityList"), 0)
            tryCompare(item(config, "unitList"), "count", 2, 30000)
            pick(item(config, "unitList"), 0)
            Pen.tap(item(config, "finishButton"))
            logIn(waitForPage("qrc:/pages/LoginPage.qml"), 0, "1234")
            waitForPage("qrc:/pages/LoadingPage.qml")
            facade.dataSynced()
            waitForPage("qrc:/pages/AppWindow.qml")
            unlock("1234")
            tryVerify(printerNamed, 20000, "the printer before the logout")

            // Change User's "Yes": the restarting page, then the in-process restart.
            facade.changeUser()
            verify(harness.find(window, "lockLoader").visible)
            compare(item(lockPage(), "restartingMessage").text, "is Logging you out...")
            restart()
            var login = waitForPage("qrc:/pages/LoginPage.qml")
            verify(!harness.find(window, "lockLoader").visible)

            // The next login goes straight to the main window, with the printer as before.
            logIn(login, 0, "1234")
            waitForPage("qrc:/pages/AppWindow.qml")
            unlock("1234")
            tryVerify(printerNamed, 20000, "the printer after the logout")
        }
    }
}
