import QtQuick 2.11
import "qrc:/pages"

// The pre-login frame, one of the two hosts of the Wi-Fi page: its settings icon opens the
// page, and the page closes itself through the frame's supportPageLoaded.
WelcomeWireFrame {
    anchors.fill: parent
}
