import QtQuick 2.11

// Hosts the application's root QML file ("qrc:/main.qml") for page tests. start() builds a new
// shell; the facade is asked for a valid endpoint first, so no page is loaded on its own and
// the test chooses the page with showPage(url). stop() destroys the shell. reset() returns a
// running shell to the state start() left it in, for test functions that share one shell.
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
    // The objects that hold the shell's own state (window, windowProperties, the keyboard) and
    // the values of their own properties as start() left them.
    property var stateObjects: []
    property var startValues: []

    function start() {
        stop()
        tabletAdapter.setAnswer("validateMobileUrl", true)
        var component = Qt.createComponent("qrc:/main.qml")
        if (component.status !== Component.Ready)
            throw new Error("main.qml: " + component.errorString())
        window = component.createObject(host)
        windowProperties = harness.find(window, "tabletWindowProperties")
        pageLoader = harness.find(window, "rootPageLoader")
        stateObjects = [window, windowProperties, harness.find(window, "yomokeyboard")]
        startValues = stateObjects.map(function(object) { return harness.ownProperties(object) })
        return window
    }

    function stop() {
        if (window) {
            window.destroy()
            window = null
            windowProperties = null
            pageLoader = null
            stateObjects = []
            startValues = []
        }
    }

    // Returns the running shell (a new one when none runs) to the state start() left it in,
    // without building the shell anew: the page is unloaded, the editors are built anew, the
    // message bubble and the keyboard are closed, and the own properties of the shell, of its
    // state object and of its keyboard get their start values back. Throws when one keeps another
    // value (a layer the shell forces up, such as the restarting page, stays up): the next test
    // would not start from a known state. Called where a test ends, before the facade's reset:
    // what the page and the editors do as they go (a hidden section resets its filters through
    // the facade) is then no call of the next test.
    function reset() {
        if (!window)
            return start()
        pageLoader.source = ""
        var editors = [window.prescriptionEditor, window.admissionEditor]
        for (var i = 0; i < editors.length; ++i) {
            if (editors[i])
                editors[i].parent.source = "" // the editor's loader
        }
        window.buildDeferredParts()
        windowProperties.resetBubble()
        windowProperties.setYomoKeyboardVisible(false)
        var differing = []
        for (var j = 0; j < stateObjects.length; ++j)
            differing = differing.concat(harness.restoreProperties(stateObjects[j], startValues[j]))
        if (differing.length > 0)
            throw new Error("the shell keeps another value than at its start in: " + differing.join(", "))
        return window
    }

    // Loads url into the shell's page loader and returns the page.
    function showPage(url) {
        if (!window)
            start()
        pageLoader.source = url
        return pageLoader.item
    }
}
