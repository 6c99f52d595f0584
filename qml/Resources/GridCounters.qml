import QtQuick 2.11

// "Total : n" and "Page : current/total" of a paged grid, grey labels and black values.
Row {
    id: counters

    property int total: 0
    property int currentPage: 0
    property int totalPages: 0
    property int fontSize: 25

    spacing: 10

    Text {
        text: "Total : "
        textFormat: Text.PlainText
        color: "grey"
        font.pixelSize: counters.fontSize
    }
    Text {
        objectName: "gridTotal"
        text: counters.total
        textFormat: Text.PlainText
        font.pixelSize: counters.fontSize
    }
    Item {
        width: 20
        height: 1
    }
    Text {
        text: "Page : "
        textFormat: Text.PlainText
        color: "grey"
        font.pixelSize: counters.fontSize
    }
    Text {
        objectName: "gridPage"
        text: counters.currentPage + "/" + counters.totalPages
        textFormat: Text.PlainText
        font.pixelSize: counters.fontSize
    }
}
