import QtQuick 2.11

// Hosts a sub-view as the dashboard does: open(url) shows it in dashboardSubViewLoader, which
// the sub-view hides and empties itself.
Item {
    anchors.fill: parent

    readonly property Item subView: dashboardSubViewLoader.item
    readonly property bool subViewShown: dashboardSubViewLoader.visible

    function open(url) {
        dashboardSubViewLoader.visible = true
        dashboardSubViewLoader.source = url
        return dashboardSubViewLoader.item
    }

    Loader {
        id: dashboardSubViewLoader
        anchors.fill: parent
        visible: false
    }
}
