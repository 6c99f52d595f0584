import QtQuick 2.11
import QtQuick.Controls 2.4
import QtQuick.Window 2.11

// Drop-down list. Nothing is selected at start, and nothing again after every change of the
// model (Qt's combo box would select the first entry itself); the page shows its own prompt
// through displayText while currentIndex is -1. Touch and pen taps open and close the list and
// choose an entry.
ComboBox {
    id: control

    property real cornerRadius: 5
    property color borderColor: "gray"
    property real borderWidth: 1
    property color popUpBackgroundColor: "white"
    property bool popupVisible: popup.visible
    property bool penClickEnabled: true

    currentIndex: -1
    font.pixelSize: 30
    // The application's font, also after an in-process restart: the controls' own default is
    // taken once per process and then falls back to the desktop's font.
    font.family: Qt.application.font.family
    onModelChanged: currentIndex = -1
    onCountChanged: currentIndex = -1

    function choose(index) {
        currentIndex = index
        popup.close()
        activated(index)
    }

    background: Rectangle {
        implicitWidth: 400
        implicitHeight: 80
        radius: control.cornerRadius
        color: "white"
        border.color: control.borderColor
        border.width: control.borderWidth
    }

    contentItem: Text {
        leftPadding: 20
        rightPadding: control.indicator.width + 30
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        color: "black"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: Image {
        objectName: "dropdownIndicator"
        x: control.width - width - 20
        y: (control.height - height) / 2
        width: 14
        height: 10
        source: "qrc:/Resources/icons/dropdown.svg"
        sourceSize.width: width
        sourceSize.height: height
        opacity: control.enabled ? 1.0 : 0.3
    }

    delegate: ItemDelegate {
        id: entry
        width: control.width
        height: 80
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole]
                                                                   : model[control.textRole])
                                   : modelData
            textFormat: Text.PlainText
            font.pixelSize: control.font.pixelSize
            font.weight: control.currentIndex === index ? Font.DemiBold : Font.Normal
            color: "black"
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: control.popUpBackgroundColor
        }
        RMMouseArea {
            anchors.fill: parent
            onClicked: control.choose(index)
        }
    }

    popup: Popup {
        objectName: "comboPopup"
        y: control.height
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                                 (control.Window.height > 0 ? control.Window.height : 1872) - 6 - 6)
        padding: 1
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            color: control.popUpBackgroundColor
            border.color: control.borderColor
            border.width: control.borderWidth
            radius: control.cornerRadius
        }
    }

    RMMouseArea {
        anchors.fill: parent
        penClickEnabled: control.penClickEnabled && control.visible && control.enabled
        onClicked: {
            if (control.popup.visible)
                control.popup.close()
            else
                control.popup.open()
        }
    }
}
