import QtQuick 2.11

// Placeholder: the prescription editor layer with the members the shell sets and calls; its
// own issue replaces the whole file.
Item {
    property bool pageLocked: false
    property bool writingEnabled: false
    property bool isNewPrescription: false
    property bool modelTypeBinder: false
    property int totalPrescriptions: 0
    property bool localRender: false
    property string imageSource: ""

    function setImageSource(source) {
        imageSource = source
    }

    function reloadOverlay() {
    }

    function clearOverlayInk() {
    }

    function writeNewPrescription() {
    }
}
