import QtQuick 2.11

// Placeholder: the shell loads this page; its own issue replaces the whole file.
Rectangle {
    objectName: "LoginPage"
    anchors.fill: parent
    color: "white"
}
