import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0

// The stand-in facade and window that every page test relies on.
Item {
    id: testCase
    width: 400
    height: 400

    TestCase {
        name: "Harness"
        when: windowShown

        Item {
            id: target
            x: 100
            y: 50
            width: 40
            height: 40
            property int clicks: 0
            Connections {
                target: tabletView
                onPenClick: {
                    var p = target.mapToItem(null, 0, 0)
                    if (pos.x >= p.x && pos.x <= p.x + target.width && pos.y >= p.y && pos.y <= p.y + target.height
                            && !tabletAdapter.click_inherited())
                        target.clicks++
                }
            }
        }

        SignalSpy {
            id: batterySpy
            target: tabletAdapter
            signalName: "batteryPercentageChanged"
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            target.clicks = 0
            batterySpy.clear()
        }

        function test_calls_and_signals_share_one_ordered_log() {
            tabletAdapter.getFacilities_api("Store A")
            tabletAdapter.interruptIdle()
            tabletAdapter.batteryPercentage = 40
            tabletAdapter.configureDevice_api("Store A", "Facility B", "Unit C")
            tabletAdapter.apiResponseReceived(true, false, "USERS", 4, "refused")
            compare(tabletAdapter.callNames(),
                    ["getFacilities_api", "interruptIdle", "configureDevice_api", "apiResponseReceived"])
            compare(tabletAdapter.callArgs("configureDevice_api"), ["Store A", "Facility B", "Unit C"])
            compare(tabletAdapter.callArgs("apiResponseReceived"), [true, false, "USERS", 4, "refused"])
            compare(tabletAdapter.callCount("interruptIdle"), 1)
            compare(tabletAdapter.callArgs("getFacilities_api", 5), [])
        }

        function test_default_arguments_and_enums_are_recorded() {
            tabletAdapter.getUsers_api()
            tabletAdapter.restart()
            tabletAdapter.sendPrescriptionOrder()
            compare(tabletAdapter.callArgs("getUsers_api"), [4, false])
            compare(tabletAdapter.callArgs("restart"), [0, "is restarting..."])
            compare(tabletAdapter.callCount("sendPrescriptionOrder"), 1)
            compare(tabletAdapter.callArgs("sendPrescriptionOrder").length, 6)
        }

        function test_answers_are_values_or_functions() {
            compare(tabletAdapter.validateMobileUrl(), false)
            compare(tabletAdapter.getSettingsvalue("STORE_NAME"), "")
            compare(tabletAdapter.getCurrentUserInfoObject("x"), {})
            tabletAdapter.setAnswer("validateMobileUrl", true)
            tabletAdapter.setAnswer("getSettingsvalue", function(key) { return key === "STORE_NAME" ? "Maple" : "" })
            tabletAdapter.setAnswer("getCurrentUserInfoObject", { "name": "Ann" })
            compare(tabletAdapter.validateMobileUrl(), true)
            compare(tabletAdapter.getSettingsvalue("STORE_NAME"), "Maple")
            compare(tabletAdapter.getSettingsvalue("UNIT_NAME"), "")
            compare(tabletAdapter.getCurrentUserInfoObject("x").name, "Ann")
            tabletAdapter.reset()
            compare(tabletAdapter.validateMobileUrl(), false)
        }

        function test_properties_notify_and_reset_restores_start_values() {
            compare(tabletAdapter.batteryPercentage, 100)
            tabletAdapter.batteryPercentage = 100
            compare(batterySpy.count, 0)
            tabletAdapter.batteryPercentage = 15
            compare(batterySpy.count, 1)
            tabletAdapter.accessRoles = { "DASHBORD": "N" }
            compare(tabletAdapter.accessRoles.DASHBORD, "N")
            tabletAdapter.reset()
            compare(batterySpy.count, 2)
            compare(tabletAdapter.batteryPercentage, 100)
            compare(tabletAdapter.accessRoles, {})
            compare(tabletAdapter.newSoftwareVersion.version, "Software is up to date")
            compare(tabletAdapter.allergyList, ["N/A"])
        }

        function test_pen_press_clears_the_taken_mark_once_per_tap() {
            // Without a press, the mark stands: nothing may click.
            compare(tabletAdapter.click_inherited(), true)
            Pen.tap(target)
            compare(target.clicks, 1)
            compare(tabletAdapter.click_inherited(), true)
            Pen.tap(target, 0, 0)
            Pen.tap(target, target.width, target.height)
            compare(target.clicks, 3)
            Pen.tap(target, target.width + 1, 0)
            compare(target.clicks, 3)
            compare(tabletAdapter.callArgs("preserve_event", 0), [Qt.point(120, 70), 92])
        }

        function test_models_take_rows_by_role_name() {
            tabletAdapter.setModelRows("residentModel", [
                { "name": "Brown, Ann", "room": "12", "unit": "North", "code": "P1" },
                { "name": "Clark, Bo", "room": "7", "unit": "South", "code": "P2" }])
            compare(tabletAdapter.residentModel.rowCount(), 2)
            compare(tabletAdapter.residentsProxyModel.rowCount(), 2)
            verify(!tabletAdapter.setModelRows("noSuchModel", []))
            tabletAdapter.reset()
            compare(tabletAdapter.residentModel.rowCount(), 0)
        }

        function test_qml_warnings_are_recorded_until_taken() {
            harness.takeQmlWarnings()
            var broken = Qt.createQmlObject("import QtQuick 2.11; Item { width: undefinedName }", testCase)
            var warnings = harness.takeQmlWarnings()
            broken.destroy()
            compare(warnings.length, 1)
            verify(warnings[0].indexOf("undefinedName") >= 0, warnings[0])
        }

        function test_screenshots_are_written_to_the_build_folder() {
            var path = harness.saveScreenshot(target, "harness-probe")
            verify(path.indexOf(harness.screenshotDir) === 0, path)
            verify(path.length > 0)
        }
    }
}
