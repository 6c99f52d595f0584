import QtQuick 2.11

// The bar above a list of records: a search field, the unit filter showing the chosen unit and a
// refresh icon, in one row 20 from either edge. The controls a page adds of its own follow the
// search field. The unit filter comes first in the row when unitFirst is set, else after the
// page's controls; the refresh icon closes the row, or stands at the right edge when
// refreshAtEdge is set. Taps are ignored while tapEnabled is false.
Item {
    id: bar

    property string searchLabel: ""
    property real searchWidth: 340
    property alias searchText: searchField.text
    property string unitText: ""
    property bool unitFirst: false
    property bool refreshAtEdge: false
    property bool refreshEnabled: true
    property bool tapEnabled: true
    property real spacing: 15
    property string searchObjectName: ""
    property string unitObjectName: ""
    property string unitTextObjectName: ""
    property string refreshObjectName: ""
    default property alias controls: pageControls.data

    signal unitClicked()
    signal refreshClicked()

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: bar.spacing

        // The places the unit filter and the refresh icon may take; an empty place takes no
        // room in the row.
        Row {
            id: unitBefore
            height: parent.height
        }

        RMTextField {
            id: searchField
            objectName: bar.searchObjectName
            width: bar.searchWidth
            height: parent.height
            label: bar.searchLabel
            keyBoardFieldHasIcon: true
            closeIcon: text !== ""
            keyboardImage: text === "" ? "qrc:/Resources/icons/search.svg" : "qrc:/Resources/icons/search_clearldpi.png"
        }

        Row {
            id: pageControls
            height: parent.height
            spacing: bar.spacing
        }

        Row {
            id: unitAfter
            height: parent.height
        }

        Row {
            id: refreshInRow
            height: parent.height
        }
    }

    Row {
        id: refreshAtRight
        anchors.right: parent.right
        anchors.rightMargin: 20
        height: parent.height
    }

    Item {
        objectName: bar.unitObjectName
        parent: bar.unitFirst ? unitBefore : unitAfter
        width: 110
        height: bar.height

        Image {
            width: 40
            height: 40
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/Resources/icons/unit.svg"
            sourceSize.width: width
            sourceSize.height: height
        }

        Text {
            objectName: bar.unitTextObjectName
            anchors.bottom: parent.bottom
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: bar.unitText
            textFormat: Text.PlainText
            font.pixelSize: 20
            elide: Text.ElideRight
        }

        RMMouseArea {
            anchors.fill: parent
            enabled: bar.tapEnabled
            onClicked: bar.unitClicked()
        }
    }

    Image {
        objectName: bar.refreshObjectName
        parent: bar.refreshAtEdge ? refreshAtRight : refreshInRow
        width: 60
        height: 60
        y: (bar.height - height) / 2
        enabled: bar.refreshEnabled
        opacity: enabled ? 1.0 : 0.5
        source: "qrc:/Resources/icons/refresh.svg"
        sourceSize.width: width
        sourceSize.height: height

        RMMouseArea {
            anchors.fill: parent
            enabled: bar.tapEnabled
            onClicked: bar.refreshClicked()
        }
    }
}
