import QtQuick 2.11
import QtQuick.Controls 2.4

// Text field with the on-screen keyboard. A tap gives it the focus; gaining the active focus
// shows the keyboard; a lock of the screen hides it. The optional icon at the right clears the
// text (closeIcon) or shows and hides a password.
TextField {
    id: field

    property string label: ""
    property int labelFontPixelSize: 24
    property bool password: false
    property bool editable: true
    property int maxInputLength: 32767
    property real inputFieldLeftPadding: 20
    property bool keyBoardFieldHasIcon: false
    property url keyboardImage: ""
    property bool closeIcon: false
    property real keyboardImageRightMargin: 30
    property real keyboardFieldDefaultMargin: 30
    property color inputFieldBackground: "white"

    readonly property bool keyboardShown: typeof tabletWindowProperties !== "undefined"
                                          && tabletWindowProperties.keyboardVisible

    objectName: "RMTextField"
    echoMode: password ? TextInput.Password : TextInput.Normal
    readOnly: !editable
    maximumLength: maxInputLength
    leftPadding: inputFieldLeftPadding
    rightPadding: keyBoardFieldHasIcon ? icon.width + keyboardImageRightMargin + 10 : keyboardFieldDefaultMargin
    font.pixelSize: 30
    // The application's font, also after an in-process restart: the controls' own default is
    // taken once per process and then falls back to the desktop's font.
    font.family: Qt.application.font.family
    color: "black"
    selectByMouse: false
    placeholderText: ""

    function setKeyboardVisible(visible) {
        if (typeof tabletWindowProperties !== "undefined")
            tabletWindowProperties.setYomoKeyboardVisible(visible)
    }

    onActiveFocusChanged: {
        if (activeFocus)
            setKeyboardVisible(true)
    }

    background: Rectangle {
        color: field.inputFieldBackground
        border.color: "black"
        border.width: 1
    }

    Text {
        objectName: "textFieldLabel"
        anchors.verticalCenter: parent.verticalCenter
        x: field.leftPadding
        width: field.width - field.leftPadding - field.rightPadding
        visible: field.length === 0
        text: field.label
        textFormat: Text.PlainText
        color: "black"
        opacity: 0.5
        elide: Text.ElideRight
        font.pixelSize: field.labelFontPixelSize
    }

    RMMouseArea {
        anchors.fill: parent
        anchors.rightMargin: field.keyBoardFieldHasIcon ? field.rightPadding : 0
        onClicked: field.forceActiveFocus()
    }

    Image {
        id: icon
        objectName: "textFieldIcon"
        visible: field.keyBoardFieldHasIcon
        width: field.closeIcon ? 30 : field.height * 0.7
        height: width
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: field.keyboardImageRightMargin
        source: field.keyBoardFieldHasIcon ? field.keyboardImage : ""
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit

        RMMouseArea {
            anchors.fill: parent
            anchors.margins: -10
            enabled: field.editable && !field.keyboardShown
            onClicked: {
                if (field.closeIcon) {
                    field.clear()
                } else {
                    tabletAdapter.interruptIdle()
                    field.password = !field.password
                }
            }
        }
    }

    Connections {
        target: tabletAdapter
        onScreenLockedChanged: field.setKeyboardVisible(false)
    }
}
