import QtQuick 2.11
import "recordtext.js" as RecordText

// The opened resident's card: photo, name, sex and age and HCN# at the left; height, weight,
// room, bed, date of birth, CrCl, unit and the allergies at the right; a refresh icon in the
// bottom-right corner. Every missing value reads "N/A".
Rectangle {
    id: card

    property var patientInfo: ({})
    property var allergies: []
    // The age in years as text, or "N/A".
    property string age: "N/A"
    property bool refreshEnabled: false
    property bool tapEnabled: true

    signal refreshClicked()

    function value(key) {
        return RecordText.orNA(patientInfo ? patientInfo[key] : undefined)
    }

    function sexText() {
        var sex = patientInfo ? String(patientInfo.patientSex) : ""
        return sex === "1" ? "Female" : sex === "0" ? "Male" : "N/A"
    }

    radius: 10
    color: "white"
    border.color: "grey"
    border.width: 1

    Item {
        id: leftColumn
        x: 20
        y: 10
        width: card.width * 0.35 - 20
        height: card.height - 20

        Image {
            width: height
            height: parent.height * 0.45
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/Resources/icons/userprofilexhdpi.png"
            sourceSize.width: width
            sourceSize.height: height
        }
        Column {
            y: parent.height * 0.5
            width: parent.width
            Text {
                objectName: "detailName"
                width: parent.width
                text: card.value("patientName")
                textFormat: Text.PlainText
                font.pixelSize: 35
                elide: Text.ElideRight
            }
            Text {
                objectName: "detailSexAge"
                width: parent.width
                text: "(" + card.sexText() + ", " + card.age + " Years)"
                textFormat: Text.PlainText
                font.pixelSize: 25
                elide: Text.ElideRight
            }
            ResidentCardInfo {
                objectName: "detailHcn"
                elementWidth: parent.width
                elementHeight: 35
                headerFontSize: 25
                bodyFontSize: 35
                headerText: "HCN#"
                bodyText: card.value("patientODB")
            }
        }
    }

    Item {
        id: rightColumn
        anchors.left: leftColumn.right
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 10
        height: card.height - 20

        Row {
            id: firstRow
            width: parent.width
            height: parent.height * 0.22
            Repeater {
                model: [
                    { header: "Height", key: "patientHeight", share: 0.3 },
                    { header: "Weight", key: "patientWeight", share: 0.4 },
                    { header: "Room", key: "patientRoomNum", share: 0.15 },
                    { header: "Bed", key: "patientBedNum", share: 0.15 }
                ]
                ResidentCardInfo {
                    objectName: "detail" + modelData.header
                    elementWidth: firstRow.width * modelData.share
                    elementHeight: firstRow.height / 2
                    headerFontSize: 25
                    bodyFontSize: 35
                    headerText: modelData.header
                    bodyText: card.value(modelData.key)
                }
            }
        }

        Row {
            id: secondRow
            anchors.top: firstRow.bottom
            anchors.topMargin: rightColumn.height * 0.06
            width: parent.width
            height: parent.height * 0.22
            ResidentCardInfo {
                objectName: "detailDateOfBirth"
                elementWidth: secondRow.width * 0.3
                elementHeight: secondRow.height / 2
                headerFontSize: 25
                bodyFontSize: 35
                headerText: "Date Of Birth"
                bodyText: RecordText.dayFirstToMonthFirst(card.patientInfo ? card.patientInfo.patientDateOB : "")
            }
            ResidentCardInfo {
                objectName: "detailCrCl"
                elementWidth: secondRow.width * 0.4
                elementHeight: secondRow.height / 2
                headerFontSize: 25
                bodyFontSize: 35
                headerText: "CrCl"
                bodyText: card.value("patientCrclData")
            }
            ResidentCardInfo {
                objectName: "detailUnit"
                elementWidth: secondRow.width * 0.3
                elementHeight: secondRow.height / 2
                headerFontSize: 25
                bodyFontSize: 35
                headerText: "Unit"
                bodyText: card.value("patientUnitName")
            }
        }

        AllergyColumn {
            objectName: "allergyColumn"
            anchors.top: secondRow.bottom
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            anchors.rightMargin: 90
            anchors.left: parent.left
            allergies: card.allergies
        }
    }

    Image {
        objectName: "detailRefreshIcon"
        width: 60
        height: 60
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        enabled: card.refreshEnabled
        opacity: enabled ? 1.0 : 0.5
        source: "qrc:/Resources/icons/refresh.svg"
        sourceSize.width: width
        sourceSize.height: height
        RMMouseArea {
            anchors.fill: parent
            anchors.margins: -15
            enabled: card.tapEnabled
            onClicked: card.refreshClicked()
        }
    }
}
