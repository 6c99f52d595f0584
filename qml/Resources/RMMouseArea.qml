import QtQuick 2.11
import "penclick.js" as PenClick

// The touch area of every clickable widget. It also clicks for pen taps: when the main window
// reports a pen click at a point inside this area, and this is the topmost visible, enabled
// pen-clickable area there, it asks the facade whether the press was already taken and emits
// clicked (without a mouse event) only when it was not.
MouseArea {
    id: area

    // Marks the item for the pen-click search.
    readonly property bool penTapArea: true
    property bool penClickEnabled: parent !== null && parent.visible && parent.enabled && enabled

    function takePenClick(pos) {
        if (!penClickEnabled || !visible || !enabled || !PenClick.contains(area, pos.x, pos.y))
            return
        if (PenClick.topmostAt(area, pos.x, pos.y) !== area)
            return
        if (!tabletAdapter.click_inherited())
            area.clicked(null)
    }

    // The main window's pen clicks, connected for as long as the area lives.
    Component.onCompleted: {
        if (tabletView)
            tabletView.penClick.connect(area.takePenClick)
    }
    Component.onDestruction: {
        if (tabletView)
            tabletView.penClick.disconnect(area.takePenClick)
    }
}
