import QtQuick 2.11
import QtTest 1.2
import RealFacadeHost 1.0

// The resident, detail, binder and pending-orders pages built over the real facade: each loads
// without a QML warning (the run fails on any warning that no test takes).
Item {
    id: root
    width: 1404
    height: 1872

    TestCase {
        name: "RealFacadeLoad"
        when: windowShown

        property Item window: null

        function init() {
            window = RealFacade.start(root)
            verify(window !== null)
            // The main window as residentlistReady brings it, without the lock that follows it.
            harness.find(window, "rootPageLoader").source = "qrc:/pages/AppWindow.qml"
            harness.settle(window)
        }

        function cleanup() {
            window = null
            RealFacade.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function appWindow() {
            return harness.find(window, "rootPageLoader").item
        }

        function test_resident_list_and_detail() {
            appWindow().navigate(1)
            var page = harness.find(appWindow(), "residentList_page")
            verify(page.visible)
            harness.settle(window)
            compare(harness.find(page, "gridTotal").text, "0")
            RealFacade.facade.patientDeatilsReady()
            harness.settle(window)
            verify(harness.find(page, "residentDetailPage").visible)
            appWindow().navigate(0)
        }

        function test_binder() {
            appWindow().navigate(2)
            var viewer = harness.find(appWindow(), "binderForViewer")
            verify(viewer.visible)
            harness.settle(window)
            verify(harness.find(viewer, "binderEmptyView").visible)
            appWindow().navigate(0)
        }

        function test_pending_orders() {
            appWindow().navigate(0)
            var loader = harness.find(appWindow(), "dashboardSubViewLoader")
            loader.visible = true
            loader.source = "qrc:/pages/PendingOrdersPage.qml"
            harness.settle(window)
            verify(harness.find(loader.item, "pendingEmptyView").visible)
            loader.item.close()
            compare(loader.source.toString(), "")
        }
    }
}
