import QtQuick 2.11

// Placeholder: the admission editor layer with the members the shell sets and calls; its own
// issue replaces the whole file.
Item {
    property bool writingEnabled: false
    property bool admissionFromBinder: false

    signal exit()

    function reloadNewInkOverlay() {
    }
}
