import QtQuick 2.11

// Placeholder: the shell's lock layer loads this page; its own issue replaces the whole file.
Rectangle {
    objectName: "LockPage"
    anchors.fill: parent
    color: "black"
}
