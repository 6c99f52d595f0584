import QtQuick 2.11

// Placeholder: the settings page opens this page instead of its list; its own issue replaces
// the whole file. It closes itself with supportPageLoaded = false (the settings page's).
Rectangle {
    objectName: "PrinterPage"
    color: "white"
}
