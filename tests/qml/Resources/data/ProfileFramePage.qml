import QtQuick 2.11
import "qrc:/Resources"

// A section page on the common page frame, loaded by the shell in the page frame tests.
RMPage {
    title: "Probe"
    contentItem: Rectangle {
        objectName: "probeContent"
        color: "white"
    }
}
