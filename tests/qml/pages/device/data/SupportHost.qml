import QtQuick 2.11

// Hosts a sub-page as the settings page does: open(url) shows it while supportPageLoaded is
// true; the sub-page closes itself by setting supportPageLoaded to false.
Item {
    id: host
    anchors.fill: parent

    property bool supportPageLoaded: false
    readonly property Item subPage: supportLoader.item

    function open(url) {
        supportPageLoaded = true
        supportLoader.source = url
        return supportLoader.item
    }

    onSupportPageLoadedChanged: {
        if (!supportPageLoaded)
            supportLoader.source = ""
    }

    Loader {
        id: supportLoader
        anchors.fill: parent
    }
}
