import QtQuick 2.11

// The transaction history of the open page, four records per view. Only a page known to the
// server (a page info code is selected) has a history; a new page shows an empty list.
Rectangle {
    id: bubble

    property var records: []
    property var headers: ["Written Time", "Upload Time", "Print Time", "Upload Unit", "Device Status"]

    width: 0.8 * (parent ? parent.width : 1404)
    height: 0.9 * (parent ? parent.height : 1872)
    radius: 5
    color: "black"
    anchors.centerIn: parent

    function orDash(value) {
        return value === undefined || value === null || String(value) === "" ? "-" : String(value)
    }

    function recordText(record) {
        return orDash(record["username"]) + "  written the order\n"
                + headers[0] + " :   " + orDash(record["page_trn_dt"]) + "\n"
                + headers[1] + " :   " + orDash(record["dt_upload"]) + "\n"
                + headers[2] + ":   " + orDash(record["dt_print"]) + "\n"
                + headers[3] + " :   " + orDash(record["unit_name"]) + "\n"
                + headers[4] + " :   " + orDash(record["trn_status"])
    }

    Component.onCompleted: {
        var padded = []
        for (var i = 0; i < headers.length; ++i)
            padded.push(tabletAdapter.getEqualWidthText(headers[i], 150, historyText.font) || headers[i])
        headers = padded
    }

    onVisibleChanged: {
        header.first = 0
        records = visible && tabletWindowProperties.selectedPageInfoCode !== ""
                ? tabletAdapter.orderTransactionHistory : []
        list.positionViewAtBeginning()
    }

    RMMouseArea {
        anchors.fill: parent
    }

    RMDialogHeader {
        id: header
        objectName: "historyHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Transaction History"
        pagingVisible: true
        perView: 4
        count: bubble.records.length
        onPaged: list.positionViewAtIndex(first, ListView.Beginning)
        onCloseClicked: bubble.visible = false
    }

    // Only for measuring: the font of the records.
    Text {
        id: historyText
        visible: false
        font.pixelSize: 40
    }

    ListView {
        id: list
        objectName: "historyList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: 1
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        snapMode: ListView.SnapToItem
        model: bubble.records

        delegate: Item {
            width: list.width
            height: list.height / 4

            Text {
                objectName: "historyRecord"
                anchors.fill: parent
                anchors.leftMargin: 50
                anchors.rightMargin: 50
                text: bubble.recordText(modelData)
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 40
                lineHeight: 1.2
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: "white"
            }
        }
    }
}
