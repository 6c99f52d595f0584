pragma Singleton
import QtQuick 2.11

// Pen taps for page tests. A tap goes through the stand-in window exactly as a pen press on
// the device: the facade hears the press, then every pen-clickable area hears penClick.
QtObject {
    // Taps item at (x, y) in its own coordinates; at its centre when no point is given. The
    // window is laid out first, so the point is where the item is drawn.
    function tap(item, x, y) {
        harness.settle(item)
        var px = x === undefined ? item.width / 2 : x
        var py = y === undefined ? item.height / 2 : y
        var p = item.mapToItem(null, px, py)
        tabletView.tap(Qt.point(Math.round(p.x), Math.round(p.y)))
    }

    // Taps the window point (x, y).
    function tapAt(x, y) {
        tabletView.tap(Qt.point(x, y))
    }
}
