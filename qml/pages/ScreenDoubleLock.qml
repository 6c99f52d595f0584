import QtQuick 2.11
import "../Resources"

// The sleep screen over the PIN pad. After a wake it counts the clock's ticks: at the second it
// asks for the network state, at the third it tells the server the device is active again.
// A tap opens the PIN pad again once the device is awake.
WelcomeWireFrame {
    id: screen
    objectName: "ScreenDoubleLock"

    readonly property bool batteryLow: tabletAdapter.batteryPercentage <= 15

    settingsIconVisible: false

    function countWakeTick() {
        if (!visible || tabletAdapter.deviceSleeping === -1)
            return
        var count = tabletAdapter.deviceSleeping
        if (count === 2) {
            console.log("The device is coming back from sleep mode updating network status")
            tabletAdapter.updateNetworkStatus()
            tabletAdapter.deviceSleeping = 3
        } else if (count >= 3) {
            tabletAdapter.deviceSleeping = -1
            console.log("The device is coming back from sleep mode notifying server")
            tabletAdapter.setDeviceActiveThenNotifyServer(true)
        } else {
            tabletAdapter.deviceSleeping = count + 1
        }
    }

    Component.onCompleted: updateWireFrameInfo("N/A")
    onVisibleChanged: {
        if (visible)
            updateWireFrameInfo("N/A")
    }

    Connections {
        target: tabletAdapter
        onCurrentDateTimeChanged: screen.countWakeTick()
    }

    // Laid out in page coordinates, over the frame's bars.
    Item {
        id: body
        y: parent ? -parent.y : 0
        width: screen.width
        height: screen.height

        Text {
            objectName: "sleepText"
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.15 - height / 2
            visible: screen.batteryLow || tabletAdapter.deviceSleeping > 0
            text: screen.batteryLow ? "Your Device Battery is Low, Please Connect the Charger"
                                    : "Your device is in sleep mode, click on power button to resume"
            textFormat: Text.PlainText
            font.pixelSize: 35
        }

        Image {
            objectName: "sloganImage"
            anchors.centerIn: parent
            width: 900
            height: 300
            source: screen.visible ? "qrc:/Resources/icons/slogan.svg" : ""
            sourceSize.width: width
            sourceSize.height: height
        }

        VersionLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            y: body.height * 0.85 - logoHeight / 2
            imageLoaded: screen.visible
        }

        // Any tap lands here; it opens the PIN pad only once the device has finished waking.
        RMMouseArea {
            objectName: "sleepTapArea"
            anchors.fill: parent
            onClicked: {
                if (tabletAdapter.deviceSleeping > 0)
                    return
                tabletAdapter.interruptIdle()
                tabletAdapter.releaseScreenDoubleLock()
            }
        }
    }
}
