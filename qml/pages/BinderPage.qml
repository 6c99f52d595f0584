import QtQuick 2.11
import "../Resources"

// The "Binder" section: the order viewer in a loader. The loading indicator goes off when the
// view has loaded.
RMPage {
    id: binderPage
    objectName: "binder_page"

    readonly property bool dialogOpen: tabletWindowProperties.masterPopupVisible || popupVisible
    readonly property alias view: binderLoader.item

    function onFakeCompleted() {
    }

    contentItem: Loader {
        id: binderLoader
        objectName: "binderLoader"
        source: "qrc:/Resources/BinderForViewer.qml"
        onLoaded: tabletWindow.loadingIndicatorVisible = false
    }
}
