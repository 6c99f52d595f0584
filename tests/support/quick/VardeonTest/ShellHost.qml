import QtQuick 2.11

// Hosts the application's root QML file ("qrc:/main.qml") for page tests. start() builds a new
// shell; the facade is asked for a valid endpoint first, so no page is loaded on its own and
// the test chooses the page with showPage(url). stop() destroys the shell.
Item {
    id: host
    width: 1404
    height: 1872

    // The shell's root item (id tabletWindow), its state object tabletWindowProperties and the
    // page currently loaded.
    property Item window: null
    property QtObject windowProperties: null
    readonly property Item page: pageLoader && pageLoader.item ? pageLoader.item : null

    property QtObject pageLoader: null

    function start() {
        stop()
        tabletAdapter.setAnswer("validateMobileUrl", true)
        var component = Qt.createComponent("qrc:/main.qml")
        if (component.status !== Component.Ready)
            throw new Error("main.qml: " + component.errorString())
        window = component.createObject(host)
        windowProperties = harness.find(window, "tabletWindowProperties")
        pageLoader = harness.find(window, "rootPageLoader")
        return window
    }

    function stop() {
        if (window) {
            window.destroy()
            window = null
            windowProperties = null
            pageLoader = null
        }
    }

    // Loads url into the shell's page loader and returns the page.
    function showPage(url) {
        if (!window)
            start()
        pageLoader.source = url
        return pageLoader.item
    }
}
