.pragma library

// The first item below root with that object name, searched through the visual children as
// well (items made by a Repeater are not QObject children of the page).
function find(root, name) {
    if (!root)
        return null
    if (root.objectName === name)
        return root
    var kids = root.children
    if (kids) {
        for (var i = 0; i < kids.length; ++i) {
            var found = find(kids[i], name)
            if (found)
                return found
        }
    }
    return null
}

// Opens a drop-down list with a pen tap and taps its entry at index once the entry is there.
function pick(testCase, Pen, list, index) {
    Pen.tap(list)
    testCase.verify(list.popupVisible, list.objectName + " opens")
    var view = list.popup.contentItem
    testCase.tryVerify(function() { return view.itemAt(10, 80 * index + 40) !== null }, 5000,
                       "entry " + index + " of " + list.objectName)
    Pen.tap(list, list.width / 2, list.height + 1 + 80 * index + 40)
    testCase.compare(list.currentIndex, index)
    testCase.verify(!list.popupVisible)
}
