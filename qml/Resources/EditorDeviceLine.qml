import QtQuick 2.11

// The line at the top of an editor page: software version, Wi-Fi network, time and machine
// number, filled by refresh() each time the editor is shown.
Text {
    id: line

    function refresh() {
        var ssid = tabletAdapter.operatingWiFi["ssid"]
        text = tabletAdapter.softwareVersion + " / " + (ssid === undefined ? "" : String(ssid)) + " / "
                + Qt.formatDateTime(new Date(), "MM/dd/yyyy hh:mm:ss") + " / "
                + tabletAdapter.getSettingsvalue("MACHINE_NO")
    }

    objectName: "deviceLine"
    textFormat: Text.PlainText
    color: "black"
    font.pixelSize: 20
}
