import QtQuick 2.11
import "../Resources"

// The main window after login: the side drawer with the five sections and the status bar.
// All five section pages exist from the start; showing one hides the others.
Item {
    id: appWindow

    // The section shown (0 Dashboard, 1 Resident, 2 Binder, 3 Settings, 4 Help).
    property int listCurrentIndex: -1
    // The resident whose details the resident section shows again when it is shown.
    property string redirectToResidentDetailPage: ""

    readonly property var sectionTitles: ["Dashboard", "Resident", "Binder", "Settings", "Help  "]
    readonly property var sectionIcons: ["qrc:/Resources/icons/menu_dashboard.svg", "qrc:/Resources/icons/menu_resident.svg",
        "qrc:/Resources/icons/menu_binder.svg", "qrc:/Resources/icons/menu_settings.svg",
        "qrc:/Resources/icons/menu_help.svg"]
    readonly property var sectionAccessCodes: ["DASHBORD", "RESIDENT", "BINDER", "SETTING"]
    readonly property var sections: [dashboardPage, residentListPage, binderPage, settingsPage, helpPage]
    readonly property bool keyboardShown: tabletWindowProperties.keyboardVisible

    anchors.fill: parent
    visible: !tabletAdapter.screenLocked

    function sectionAllowed(index) {
        if (index === 4)
            return true
        return tabletAdapter.accessRoles[sectionAccessCodes[index]] !== "N"
    }

    function showSection(index) {
        for (var i = 0; i < sections.length; ++i) {
            if (i !== index)
                sections[i].visible = false
        }
        listCurrentIndex = index
        sections[index].onFakeCompleted()
        sections[index].visible = true
    }

    function navigate(index) {
        if (index < 0 || index > 4 || index === listCurrentIndex)
            return
        if (!sectionAllowed(index)) {
            deniedPopup.visible = true
            return
        }
        showSection(index)
    }

    Component.onCompleted: {
        for (var i = 0; i < 4; ++i) {
            if (sectionAllowed(i)) {
                showSection(i)
                return
            }
        }
        showSection(4)
        tabletWindow.loadingIndicatorVisible = true
    }

    onVisibleChanged: {
        if (visible && listCurrentIndex >= 0 && !sectionAllowed(listCurrentIndex))
            deniedPopup.visible = true
    }

    Connections {
        target: tabletWindow
        onNavigateToPage: appWindow.navigate(index)
    }

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    RMFluidDrawer {
        id: drawer
        objectName: "sideDrawer"
        anchors.top: parent.top
        anchors.bottom: statusBar.top

        contentItem: Item {
            Image {
                id: drawerToggle
                objectName: "drawerToggle"
                x: 45
                y: 30
                width: 60
                height: 60
                source: drawer.state === "collapsed" ? "qrc:/Resources/icons/opensidemenu.svg"
                                                     : "qrc:/Resources/icons/closesidemenu.svg"
                sourceSize.width: width
                sourceSize.height: height
                RMMouseArea {
                    anchors.fill: parent
                    enabled: !appWindow.keyboardShown
                    onClicked: {
                        tabletAdapter.interruptIdle()
                        drawer.state = drawer.state === "collapsed" ? "expanded" : "collapsed"
                        tabletWindow.leftPanelWidth = drawer.state === "collapsed" ? 150 : 250
                    }
                }
            }

            Column {
                anchors.top: drawerToggle.bottom
                anchors.topMargin: 40
                width: parent.width
                spacing: 40
                Repeater {
                    model: 5
                    RMDrawerListItem {
                        objectName: "drawerEntry" + index
                        width: parent.width
                        text: appWindow.sectionTitles[index]
                        iconSource: appWindow.sectionIcons[index]
                        itemIndex: index
                        listCurrentIndex: appWindow.listCurrentIndex
                        enabled: appWindow.sectionAllowed(index) && !appWindow.keyboardShown
                        opacity: appWindow.sectionAllowed(index) ? 1.0 : 0.15
                        onClicked: {
                            tabletAdapter.interruptIdle()
                            appWindow.navigate(index)
                        }
                    }
                }
            }

            Column {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                width: parent.width
                spacing: 10

                Image {
                    objectName: "lockButton"
                    width: 60
                    height: 60
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: "qrc:/Resources/icons/App_lock.png"
                    sourceSize.width: width
                    sourceSize.height: height
                    RMMouseArea {
                        anchors.fill: parent
                        enabled: !appWindow.keyboardShown
                        onClicked: tabletAdapter.lockScreen()
                    }
                }
                Image {
                    width: 120
                    height: 60
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: "qrc:/Resources/icons/logosmall.svg"
                    sourceSize.width: width
                    sourceSize.height: height
                    fillMode: Image.PreserveAspectFit
                }
                Text {
                    objectName: "drawerMachineNo"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: tabletAdapter.machineNo
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    elide: Text.ElideRight
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    Text {
                        text: "v"
                        textFormat: Text.PlainText
                        font.pixelSize: 20
                    }
                    Text {
                        objectName: "drawerVersion"
                        text: tabletAdapter.softwareVersion
                        textFormat: Text.PlainText
                        font.pixelSize: 20
                    }
                }
            }
        }
    }

    Item {
        id: sectionArea
        anchors.left: drawer.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: statusBar.top

        DashboardPage {
            id: dashboardPage
            anchors.fill: parent
            visible: false
        }
        ResidentListpage {
            id: residentListPage
            anchors.fill: parent
            visible: false
        }
        BinderPage {
            id: binderPage
            anchors.fill: parent
            visible: false
        }
        SettingsPage {
            id: settingsPage
            anchors.fill: parent
            visible: false
        }
        HelpPage {
            id: helpPage
            anchors.fill: parent
            visible: false
        }
    }

    StatusBar {
        id: statusBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 60
    }

    RMSingleButtonPopup {
        id: deniedPopup
        objectName: "accessDeniedPopup"
        anchors.fill: parent
        visible: false
        popupBody: "Your user role has no access to requested page."
        onPopupClose: {
            if (appWindow.listCurrentIndex !== 0)
                appWindow.showSection(0)
        }
    }
}
