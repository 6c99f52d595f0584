import QtQuick 2.11
import "../Resources"

// The logo with "Ver# " and the running version under it, as the pages before login show it.
Column {
    property real logoHeight: 200
    // The sleep screen lets go of the image while it is hidden.
    property bool imageLoaded: true

    spacing: 10

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        width: logoHeight * 2
        height: logoHeight
        source: imageLoaded ? "qrc:/Resources/icons/logobig.svg" : ""
        sourceSize.width: width
        sourceSize.height: height
    }

    Text {
        objectName: "versionText"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Ver# " + tabletAdapter.softwareVersion
        textFormat: Text.PlainText
        font.pixelSize: 28
    }
}
