import QtQuick 2.11

// Placeholder: the dashboard opens this page over its whole area; its own issue replaces the
// whole file. It closes itself with dashboardSubViewLoader.source = "" (the dashboard's loader).
Rectangle {
    objectName: "PrinterQueuePage"
    color: "white"
}
