import QtQuick 2.11
import "qrc:/Resources"

// A page with two text fields, loaded by the shell in the text field tests.
Item {
    property alias plain: plain
    property alias secret: secret
    property alias search: search

    RMTextField {
        id: plain
        objectName: "plainField"
        x: 100
        y: 100
        width: 600
        height: 80
        label: "<b>User</b>"
    }

    RMTextField {
        id: secret
        objectName: "secretField"
        x: 100
        y: 300
        width: 600
        height: 80
        label: "Pin/Password"
        password: true
        keyBoardFieldHasIcon: true
        keyboardImage: "qrc:/Resources/icons/checkmark_black.png"
    }

    RMTextField {
        id: search
        objectName: "searchField"
        x: 100
        y: 500
        width: 600
        height: 80
        keyBoardFieldHasIcon: true
        closeIcon: true
        keyboardImage: "qrc:/Resources/icons/checkmark_black.png"
    }
}
