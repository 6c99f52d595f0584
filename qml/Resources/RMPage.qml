import QtQuick 2.11

// The frame of the main window's sections: a top row with the facility and unit, the date and
// time, and the profile with its "Logout" menu; a line; then the page's contentItem.
FocusScope {
    id: page

    property string title: ""
    property Item contentItem: null
    property string facilityTitle: "N/A"
    property string unitTitle: "N/A"
    property bool fullScreenMode: false
    readonly property bool popupVisible: menu.visible

    readonly property bool keyboardShown: typeof tabletWindowProperties !== "undefined"
                                          && tabletWindowProperties.keyboardVisible

    function settingOr(key, fallback) {
        var value = tabletAdapter.getSettingsvalue(key)
        return value ? value : fallback
    }

    // "dd/MM/yyyy" shown as "MM/dd/yyyy".
    function monthFirst(date) {
        var parts = (date || "").split("/")
        return parts.length === 3 ? parts[1] + "/" + parts[0] + "/" + parts[2] : (date || "")
    }

    function getFacilityTitle() {
        return facilityTitle
    }

    function resetRMPage() {
        menu.visible = false
    }

    function askLogout() {
        menu.visible = false
        if (typeof tabletWindowProperties === "undefined")
            return
        tabletWindowProperties.showMessage(false, "\n\nAre You sure to logout?", false, true)
        tabletWindowProperties.acceptCallback = function() { tabletAdapter.changeUser() }
    }

    Component.onCompleted: {
        facilityTitle = settingOr("FACILITY_NAME", "N/A")
        unitTitle = settingOr("UNIT_NAME", "N/A")
    }

    onContentItemChanged: {
        if (contentItem) {
            contentItem.parent = contentArea
            contentItem.anchors.fill = contentArea
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    Item {
        id: topRow
        width: parent.width
        height: 80

        Item {
            id: profile
            objectName: "rmPageProfile"
            anchors.right: parent.right
            width: 150
            height: parent.height
            Image {
                id: profileIcon
                width: 45
                height: 45
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4
                source: "qrc:/Resources/icons/userprofilexhdpi.png"
                sourceSize.width: width
                sourceSize.height: height
            }
            Text {
                anchors.top: profileIcon.bottom
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tabletAdapter.profileInfo.username !== undefined ? tabletAdapter.profileInfo.username : ""
                textFormat: Text.PlainText
                font.pixelSize: 22
                elide: Text.ElideRight
            }
            RMMouseArea {
                anchors.fill: parent
                enabled: !menu.visible && !page.keyboardShown
                onClicked: menu.visible = !menu.visible
            }
        }

        Column {
            id: clock
            anchors.right: profile.left
            anchors.verticalCenter: parent.verticalCenter
            width: 150
            Text {
                objectName: "rmPageDate"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.monthFirst(tabletAdapter.currentDateTime.date)
                textFormat: Text.PlainText
                font.pixelSize: 26
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tabletAdapter.currentDateTime.choppedTime !== undefined ? tabletAdapter.currentDateTime.choppedTime : ""
                textFormat: Text.PlainText
                font.pixelSize: 26
            }
        }

        Column {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.right: clock.left
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "rmPageFacility"
                width: parent.width
                text: page.facilityTitle
                textFormat: Text.PlainText
                font.pixelSize: 40
                elide: Text.ElideRight
            }
            Text {
                objectName: "rmPageUnit"
                width: parent.width
                text: page.unitTitle
                textFormat: Text.PlainText
                font.pixelSize: 26
                elide: Text.ElideRight
            }
        }
    }

    Rectangle {
        id: line
        anchors.top: topRow.bottom
        width: parent.width
        height: 1
        color: "black"
    }

    Item {
        id: contentArea
        anchors.top: line.bottom
        anchors.topMargin: page.fullScreenMode ? 0 : 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    // While the menu is open, a tap anywhere else closes it.
    RMMouseArea {
        anchors.fill: parent
        visible: menu.visible
        onClicked: menu.visible = false
    }

    Rectangle {
        id: menu
        objectName: "rmPageMenu"
        visible: false
        anchors.top: topRow.bottom
        anchors.right: parent.right
        width: 350
        height: 80
        color: "white"
        border.color: "black"
        border.width: 1

        Text {
            anchors.centerIn: parent
            text: "Logout"
            textFormat: Text.PlainText
            font.pixelSize: 30
        }
        RMMouseArea {
            objectName: "rmPageLogout"
            anchors.fill: parent
            onClicked: page.askLogout()
        }
    }
}
