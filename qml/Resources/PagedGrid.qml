import QtQuick 2.11

// A grid of rows x columns tiles that moves one grid page at a time by its arrows, never by
// flicking. The paging is the shared GridPager (firstIndex, currentPage, totalPages, arrow
// states); the grid is positioned so that the tile at firstIndex is at its top-left.
Item {
    id: pagedGrid

    property alias model: grid.model
    property alias delegate: grid.delegate
    property int rows: 4
    property int columns: 3
    property bool tapEnabled: true
    property bool arrowsVisible: true
    property real arrowMargin: 20
    property alias firstIndex: pager.firstIndex
    property alias pager: pager
    property alias currentIndex: grid.currentIndex
    readonly property alias currentItem: grid.currentItem
    readonly property alias count: grid.count
    readonly property alias cellWidth: grid.cellWidth
    readonly property alias cellHeight: grid.cellHeight

    function position() {
        grid.contentY = grid.originY + Math.floor(pager.firstIndex / columns) * grid.cellHeight
    }

    GridPager {
        id: pager
        count: grid.count
        pageSize: pagedGrid.rows * pagedGrid.columns
        onFirstIndexChanged: pagedGrid.position()
    }

    GridArrow {
        id: leftArrow
        objectName: "gridLeftArrow"
        anchors.left: parent.left
        anchors.leftMargin: pagedGrid.arrowMargin
        anchors.verticalCenter: parent.verticalCenter
        visible: pagedGrid.arrowsVisible
        active: pager.canGoBack
        tapEnabled: pagedGrid.tapEnabled
        onClicked: {
            tabletAdapter.interruptIdle()
            pager.previous()
        }
    }

    GridView {
        id: grid
        objectName: "pagedGridView"
        anchors.left: leftArrow.right
        anchors.right: rightArrow.left
        anchors.leftMargin: pagedGrid.arrowMargin
        anchors.rightMargin: pagedGrid.arrowMargin
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        interactive: false
        clip: true
        cacheBuffer: 0
        cellWidth: width / pagedGrid.columns
        cellHeight: height / pagedGrid.rows
        onCountChanged: pagedGrid.position()
        onCellHeightChanged: pagedGrid.position()
    }

    GridArrow {
        id: rightArrow
        objectName: "gridRightArrow"
        forward: true
        anchors.right: parent.right
        anchors.rightMargin: pagedGrid.arrowMargin
        anchors.verticalCenter: parent.verticalCenter
        visible: pagedGrid.arrowsVisible
        active: pager.canGoForward
        tapEnabled: pagedGrid.tapEnabled
        onClicked: {
            tabletAdapter.interruptIdle()
            pager.next()
        }
    }
}
