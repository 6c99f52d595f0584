import QtQuick 2.11
import "../Resources"

// Sub-page of the settings page: the logged-in user's profile, with dialogs to edit the name,
// e-mail and phone and to change the password; the server does the work. The back arrow
// returns by clearing the settings page's supportPageLoaded.
Rectangle {
    id: profilePage
    objectName: "ProfilePage"

    property bool changePasswordMode: false
    property bool editFieldsMode: false
    readonly property bool dialogOpen: changePasswordMode || editFieldsMode
                                       || tabletWindowProperties.masterPopupVisible

    // key: the field of profileInfo; header: the row's header; edit: the field key sent to the
    // server, its input kind and the placeholder (none for a row that cannot be edited).
    readonly property var rows: [
        { key: "name", header: "Name", icon: "qrc:/Resources/icons/profile_name.svg",
          edit: { header: "Name", type: 0, placeholder: "Please Enter Name" } },
        { key: "username", header: "User name", icon: "qrc:/Resources/icons/profile_username.svg", edit: null },
        { key: "user_email", header: "Email Id", icon: "qrc:/Resources/icons/profile_email.svg",
          edit: { header: "Email", type: 1, placeholder: "Please Enter Email" } },
        { key: "phone", header: "Mobile", icon: "qrc:/Resources/icons/profile_phone.svg",
          edit: { header: "Phone", type: 2, placeholder: "Please Enter Phone" } }
    ]

    color: "white"

    function profileValue(key) {
        var value = tabletAdapter.profileInfo[key]
        return value === undefined || value === null ? "" : String(value)
    }

    // Valid input by the facade's rules; a phone number also needs exactly 10 characters.
    function phoneTooShortOrLong(text, type) {
        return type === 2 && text.length !== 10
    }

    function inputValid(text, type) {
        return tabletAdapter.checkInfoValidity(text, type) && !phoneTooShortOrLong(text, type)
    }

    function inputAlert(text, type) {
        if (tabletAdapter.checkInfoValidity(text, type) && phoneTooShortOrLong(text, type))
            return "Phone Number must be of 10 digit"
        return "Input is not valid"
    }

    function openEditor(row) {
        tabletAdapter.interruptIdle()
        editDialog.dialogHeader = row.edit.header
        editDialog.inputType = row.edit.type
        editDialog.placeholder = row.edit.placeholder
        editDialog.inputText = profileValue(row.key)
        editFieldsMode = true
    }

    function submitPassword(oldPassword, newPassword, confirmPassword) {
        if (oldPassword === "" || (newPassword === "" && confirmPassword === "")) {
            passwordDialog.showMessage("Please fill in all details.")
        } else if (newPassword !== confirmPassword) {
            passwordDialog.showMessage("New Password and Confirm Password don't match.")
        } else if (!tabletAdapter.checkInfoValidity(confirmPassword, 3)) {
            passwordDialog.showMessage("Password Criteria doesn't match, please enter again.")
        } else {
            passwordDialog.showMessage("Please wait, changing password.")
            tabletAdapter.changePassowrd(oldPassword, newPassword)
        }
    }

    Connections {
        target: tabletAdapter
        onEditProfileInfoResult: {
            if (!editDialog.visible)
                return
            editDialog.editProfileSuccess = success
            editDialog.showMessage(message)
        }
        onChangePasswordResult: {
            if (!passwordDialog.visible)
                return
            passwordDialog.changeSuccess = success
            passwordDialog.showMessage(message)
        }
    }

    Item {
        id: header
        width: parent.width
        height: 70

        BackIcon {
            objectName: "profileBack"
            x: 25
            width: 60
            height: 60
            anchors.verticalCenter: parent.verticalCenter
            touchMargin: 10
            tapEnabled: !profilePage.dialogOpen
            onClicked: {
                tabletAdapter.interruptIdle()
                supportPageLoaded = false
            }
        }
        Text {
            anchors.centerIn: parent
            text: "Profile Settings"
            textFormat: Text.PlainText
            font.pixelSize: 40
        }
    }

    Rectangle {
        id: headerLine
        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: "black"
    }

    Column {
        objectName: "profileContent"
        anchors.top: headerLine.bottom
        anchors.topMargin: 40
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.7
        spacing: 40
        visible: !profilePage.changePasswordMode

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            height: 200
            source: "qrc:/Resources/icons/userprofilexhdpi.png"
            sourceSize.width: width
            sourceSize.height: height
        }

        Repeater {
            model: profilePage.rows
            ProfileItem {
                objectName: modelData.key + "Row"
                width: parent.width
                height: 100
                iconSource: modelData.icon
                headerText: modelData.header
                valueText: profilePage.profileValue(modelData.key)
                buttonIconSource: modelData.edit ? "qrc:/Resources/icons/edit.svg" : ""
                clickable: modelData.edit !== null && !profilePage.dialogOpen
                onClicked: profilePage.openEditor(modelData)
            }
        }

        RMButtonNew {
            objectName: "changePasswordButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: 80
            text: "Change Password"
            textColor: "white"
            buttonColor: "black"
            clickable: !profilePage.dialogOpen
            onClicked: profilePage.changePasswordMode = true
        }
    }

    EditProfileInfoDialog {
        id: editDialog
        objectName: "editProfileDialog"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.85
        visible: profilePage.editFieldsMode
        inputValid: profilePage.inputValid(inputText, inputType)
        alertText: profilePage.inputAlert(inputText, inputType)
        onSubmitted: tabletAdapter.updateProfileInfo(dialogHeader, text)
        onClosed: profilePage.editFieldsMode = false
    }

    ChangePasswordDialog {
        id: passwordDialog
        objectName: "changePasswordDialog"
        anchors.top: headerLine.bottom
        anchors.topMargin: 20
        anchors.bottom: parent.bottom
        width: parent.width
        visible: profilePage.changePasswordMode
        onSubmitted: profilePage.submitPassword(oldPassword, newPassword, confirmPassword)
        onClosed: profilePage.changePasswordMode = false
    }
}
