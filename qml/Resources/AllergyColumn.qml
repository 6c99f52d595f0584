import QtQuick 2.11

// The grey header "Allergies" above the allergy list, which stops at its ends and snaps to
// entries.
Item {
    id: column

    property var allergies: []
    property int headerFontSize: 25

    Text {
        id: header
        text: "Allergies"
        textFormat: Text.PlainText
        color: "grey"
        font.pixelSize: column.headerFontSize
    }
    ListView {
        id: list
        objectName: "allergyList"
        anchors.top: header.bottom
        anchors.topMargin: 5
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        spacing: 5
        boundsBehavior: Flickable.StopAtBounds
        snapMode: ListView.SnapToItem
        model: column.allergies
        delegate: AllergyElement {
            width: list.width
            text: modelData
        }
    }
}
