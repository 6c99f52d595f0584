import QtQuick 2.11

// The resident's name, age, CrCl value and allergies over the open page. The age is written
// into the editor's residentAge (ageTarget) each time the bubble is shown.
Rectangle {
    id: bubble

    // Set by the editor when it shows the bubble by itself for a doctor.
    property bool isFirstTime: false
    property Item ageTarget: null
    property string infoText: ""

    width: 0.95 * (parent ? parent.width : 1404)
    height: 650
    radius: 5
    color: "black"
    anchors.centerIn: parent

    function buildText() {
        var meta = tabletAdapter.patientMetaData
        var birth = meta["patient_birth_dt"]
        var age = birth ? tabletAdapter.getResidentAge(birth) : "N/A"
        if (ageTarget)
            ageTarget.residentAge = age
        var name = meta["patient_name"] !== undefined ? String(meta["patient_name"]) : ""
        infoText = "Resident Name : " + name + "\n"
                + "Age" + "                        " + ": " + age + "  Years" + "\n"
                + "CrCl value" + "           " + ": " + tabletWindowProperties.selectedPageCrclData + "\n"
    }

    onVisibleChanged: {
        if (visible)
            buildText()
    }

    RMMouseArea {
        anchors.fill: parent
    }

    Text {
        id: info
        objectName: "residentInfoText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 50
        text: bubble.infoText
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 35
        lineHeight: 1.2
        wrapMode: Text.WordWrap
    }

    Text {
        id: allergyLabel
        objectName: "allergyLabel"
        anchors.left: parent.left
        anchors.leftMargin: 50
        anchors.top: info.bottom
        text: "Allergies" + "              "
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 35
    }

    ListView {
        id: allergies
        objectName: "allergyList"
        anchors.left: allergyLabel.right
        anchors.right: parent.right
        anchors.rightMargin: 50
        anchors.top: allergyLabel.top
        height: 250
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        snapMode: ListView.SnapToItem
        spacing: 10
        model: tabletAdapter.operatingOrderAllergies

        delegate: AllergyElement {
            width: allergies.width
            text: modelData
            fontSize: 35
            headerColor: "white"
            bodyColor: "white"
        }
    }

    RMButtonNew {
        objectName: "residentInfoCloseButton"
        width: 250
        height: 75
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50
        text: "Close"
        buttonColor: "black"
        textColor: "white"
        borderColor: "white"
        borderWidth: 1
        onClicked: bubble.visible = false
    }
}
