import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "../pagetest.js" as PageTest

// The profile page and its dialogs, loaded into the settings section's sub-page area (no entry
// of the list opens it), against the stand-in facade.
Item {
    id: root
    width: 1404
    height: 1872

    ShellHost { id: shell }

    TestCase {
        name: "ProfilePage"
        when: windowShown

        property Item settingsPage: null
        property Item page: null

        // The facade's input rules (name, e-mail, phone, password).
        function validity(text, type) {
            if (type === 0)
                return text !== ""
            if (type === 1)
                return /^[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,4}$/i.test(text)
            if (type === 2)
                return /^\+*\d*$/.test(text)
            if (type === 3)
                return /^(?=.*\d)(?=.*[a-z])(?=.*[A-Z]).{8,}$/.test(text)
            return true
        }

        function init() {
            tabletAdapter.reset()
            tabletView.reset()
            tabletAdapter.setAnswer("checkInfoValidity", validity)
            tabletAdapter.profileInfo = { name: "Ann Brown", username: "abrown", user_email: "ann@example.org",
                                          phone: "0123456789" }
            shell.start()
            var appWindow = shell.showPage("qrc:/pages/AppWindow.qml")
            appWindow.navigate(3)
            settingsPage = harness.find(appWindow, "SettingsPage")
            settingsPage.openSupportPage("qrc:/pages/ProfilePage.qml")
            page = harness.find(settingsPage, "ProfilePage")
            verify(page !== null)
            tabletAdapter.clearCalls()
        }

        function cleanup() {
            shell.stop()
            compare(harness.takeQmlWarnings(), [])
        }

        function part(name) {
            return harness.find(page, name)
        }


        function test_rows_data() {
            return [
                { tag: "name", row: "nameRow", header: "Name", value: "Ann Brown", editable: true },
                { tag: "user name", row: "usernameRow", header: "User name", value: "abrown", editable: false },
                { tag: "email", row: "user_emailRow", header: "Email Id", value: "ann@example.org", editable: true },
                { tag: "mobile", row: "phoneRow", header: "Mobile", value: "0123456789", editable: true }
            ]
        }

        function test_rows(data) {
            var row = part(data.row)
            compare(row.headerText, data.header)
            compare(harness.find(row, "profileValue").text, data.value)
            Pen.tap(row)
            compare(part("editProfileDialog").visible, data.editable)
            compare(page.editFieldsMode, data.editable)
        }

        function test_rows_follow_the_profile() {
            tabletAdapter.profileInfo = { name: "N/A", username: "bo", user_email: "N/A", phone: "N/A" }
            compare(harness.find(part("nameRow"), "profileValue").text, "N/A")
            compare(harness.find(part("usernameRow"), "profileValue").text, "bo")
            harness.saveScreenshot(shell.window, "profilepage")
        }

        function test_edit_dialog_opens_prefilled_data() {
            return [
                { tag: "name", row: "nameRow", heading: "Editing Name...", value: "Ann Brown", type: 0, label: "Please Enter Name" },
                { tag: "email", row: "user_emailRow", heading: "Editing Email...", value: "ann@example.org", type: 1, label: "Please Enter Email" },
                { tag: "phone", row: "phoneRow", heading: "Editing Phone...", value: "0123456789", type: 2, label: "Please Enter Phone" }
            ]
        }

        function test_edit_dialog_opens_prefilled(data) {
            var dialog = part("editProfileDialog")
            Pen.tap(part(data.row))
            compare(PageTest.pageCalls(tabletAdapter)[0], "interruptIdle")
            compare(harness.find(dialog, "editDialogHeading").text, data.heading)
            compare(harness.find(dialog, "editDialogField").text, data.value)
            compare(harness.find(dialog, "editDialogField").label, data.label)
            compare(dialog.inputType, data.type)
        }

        function test_edit_validation_data() {
            return [
                { tag: "empty name", row: "nameRow", text: "", valid: false, alert: "Input is not valid" },
                { tag: "name", row: "nameRow", text: "Ann B.", valid: true },
                { tag: "email without domain", row: "user_emailRow", text: "ann@example", valid: false, alert: "Input is not valid" },
                { tag: "email", row: "user_emailRow", text: "ann.brown@care.example.org", valid: true },
                { tag: "phone with letters", row: "phoneRow", text: "01234abcde", valid: false, alert: "Input is not valid" },
                { tag: "plus and two digits", row: "phoneRow", text: "+12", valid: false, alert: "Phone Number must be of 10 digit" },
                { tag: "9 digits", row: "phoneRow", text: "012345678", valid: false, alert: "Phone Number must be of 10 digit" },
                { tag: "11 digits", row: "phoneRow", text: "01234567890", valid: false, alert: "Phone Number must be of 10 digit" },
                { tag: "10 digits", row: "phoneRow", text: "0987654321", valid: true }
            ]
        }

        function test_edit_validation(data) {
            var dialog = part("editProfileDialog")
            Pen.tap(part(data.row))
            harness.find(dialog, "editDialogField").text = data.text
            var submit = harness.find(dialog, "editDialogSubmit")
            var alert = harness.find(dialog, "editDialogAlert")
            compare(submit.enabled, data.valid)
            compare(alert.visible, !data.valid)
            if (!data.valid)
                compare(alert.text, data.alert)
            if (data.tag === "plus and two digits")
                harness.saveScreenshot(shell.window, "profilepage-edit")
            tabletAdapter.clearCalls()
            Pen.tap(submit)
            compare(tabletAdapter.callCount("updateProfileInfo"), data.valid ? 1 : 0)
        }

        function test_edit_round_trip() {
            var dialog = part("editProfileDialog")
            var field = harness.find(dialog, "editDialogField")
            var popup = harness.find(dialog, "editDialogPopup")
            Pen.tap(part("phoneRow"))
            field.text = "0987654321"
            Pen.tap(harness.find(dialog, "editDialogSubmit"))
            compare(tabletAdapter.callArgs("updateProfileInfo"), ["Phone", "0987654321"])
            verify(popup.visible)
            compare(harness.find(popup, "popupBody").text, "please wait, updating profile info.")

            // A refusal is shown; the dialog stays for another try.
            tabletAdapter.editProfileInfoResult(false, "Mobile number already registered")
            compare(harness.find(popup, "popupBody").text, "Mobile number already registered")
            Pen.tap(harness.find(popup, "popupCloseButton"))
            verify(dialog.visible)
            compare(field.text, "0987654321")

            // Enter submits a valid entry like the button.
            field.text = "0987654320"
            field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(tabletAdapter.callArgs("updateProfileInfo"), ["Phone", "0987654320"])
            tabletAdapter.editProfileInfoResult(true, "Profile updated")
            compare(harness.find(popup, "popupBody").text, "Profile updated")
            shell.windowProperties.setYomoKeyboardVisible(false)
            tabletAdapter.clearCalls()
            Pen.tap(harness.find(popup, "popupCloseButton"))
            verify(!dialog.visible)
            verify(!page.editFieldsMode)
            compare(PageTest.pageCalls(tabletAdapter), ["interruptIdle", "interruptIdle"])

            // Hidden, the dialog forgets the entry and the input kind.
            compare(field.text, "")
            compare(dialog.inputType, 0)
        }

        function test_results_reach_only_an_open_dialog() {
            var dialog = part("editProfileDialog")
            tabletAdapter.editProfileInfoResult(true, "Profile updated")
            verify(!harness.find(dialog, "editDialogPopup").visible)
            tabletAdapter.changePasswordResult(true, "Password changed")
            verify(!harness.find(part("changePasswordDialog"), "passwordDialogPopup").visible)
        }

        function test_close_square_closes_the_edit_dialog() {
            var dialog = part("editProfileDialog")
            Pen.tap(part("nameRow"))
            tabletAdapter.clearCalls()
            Pen.tap(harness.find(dialog, "editDialogClose"))
            verify(!dialog.visible)
            compare(PageTest.pageCalls(tabletAdapter), ["interruptIdle"])
        }

        function passwordFields(dialog) {
            return [harness.find(dialog, "oldPasswordField"), harness.find(dialog, "newPasswordField"),
                    harness.find(dialog, "confirmPasswordField")]
        }

        function test_password_checks_data() {
            return [
                { tag: "no old password", entries: ["", "Passw0rd1", "Passw0rd1"], message: "Please fill in all details." },
                { tag: "no new password", entries: ["Old1pass", "", ""], message: "Please fill in all details." },
                { tag: "confirmation only", entries: ["Old1pass", "", "Passw0rd1"],
                  message: "New Password and Confirm Password don't match." },
                { tag: "mismatch", entries: ["Old1pass", "Passw0rd1", "Passw0rd2"],
                  message: "New Password and Confirm Password don't match." },
                { tag: "too weak", entries: ["Old1pass", "password1", "password1"],
                  message: "Password Criteria doesn't match, please enter again." },
                { tag: "too short", entries: ["Old1pass", "Pass1", "Pass1"],
                  message: "Password Criteria doesn't match, please enter again." },
                { tag: "good", entries: ["Old1pass", "Passw0rd1", "Passw0rd1"], message: "Please wait, changing password." }
            ]
        }

        function test_password_checks(data) {
            var dialog = part("changePasswordDialog")
            Pen.tap(part("changePasswordButton"))
            verify(dialog.visible)
            verify(!part("profileContent").visible)
            var fields = passwordFields(dialog)
            for (var i = 0; i < 3; ++i)
                fields[i].text = data.entries[i]
            Pen.tap(harness.find(dialog, "passwordDialogSubmit"))
            var popup = harness.find(dialog, "passwordDialogPopup")
            verify(popup.visible)
            compare(harness.find(popup, "popupBody").text, data.message)
            if (data.tag === "good")
                compare(tabletAdapter.callArgs("changePassowrd"), ["Old1pass", "Passw0rd1"])
            else
                compare(tabletAdapter.callCount("changePassowrd"), 0)
        }

        function test_password_round_trip() {
            var dialog = part("changePasswordDialog")
            var popup = harness.find(dialog, "passwordDialogPopup")
            Pen.tap(part("changePasswordButton"))
            harness.saveScreenshot(shell.window, "profilepage-password")
            var fields = passwordFields(dialog)
            compare(fields.map(function(f) { return f.label }), ["Enter Old Password", "Enter New Password", "Confirm Password"])
            verify(fields.every(function(f) { return f.password }))
            fields[0].text = "Old1pass"
            fields[1].text = "Passw0rd1"
            fields[2].text = "Passw0rd1"
            // The eye shows the entry.
            Pen.tap(harness.find(fields[1], "textFieldIcon"))
            verify(!fields[1].password)

            Pen.tap(harness.find(dialog, "passwordDialogSubmit"))
            // The server refuses: the dialog stays.
            tabletAdapter.changePasswordResult(false, "Old password is wrong")
            compare(harness.find(popup, "popupBody").text, "Old password is wrong")
            Pen.tap(harness.find(popup, "popupCloseButton"))
            verify(dialog.visible)

            Pen.tap(harness.find(dialog, "passwordDialogSubmit"))
            tabletAdapter.changePasswordResult(true, "Password changed successfully")
            Pen.tap(harness.find(popup, "popupCloseButton"))
            verify(!dialog.visible)
            verify(part("profileContent").visible)

            // Open again: empty, masked fields and no success left over.
            Pen.tap(part("changePasswordButton"))
            verify(fields.every(function(f) { return f.text === "" && f.password }))
            verify(!dialog.changeSuccess)
        }

        function test_back_arrow_returns_to_the_list() {
            Pen.tap(part("profileBack"))
            verify(!settingsPage.supportPageLoaded)
            compare(harness.find(settingsPage, "supportPageLoader").source.toString(), "")
        }
    }
}
