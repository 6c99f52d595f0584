import QtQuick 2.11

// Placeholder: a section of the main window; its own issue replaces the whole file. The main
// window calls onFakeCompleted() each time it shows the section.
Item {
    objectName: "DashboardPage"

    function onFakeCompleted() {
    }
}
