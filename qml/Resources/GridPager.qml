import QtQml 2.2

// The paging of a grid that shows pageSize tiles at a time and moves only by its arrows:
// firstIndex is the index of the first shown tile (always a multiple of pageSize), currentPage
// is 1-based (0 for an empty list), and the arrows are enabled by canGoBack and canGoForward.
// A shorter list never leaves the grid past its end: it then shows the last grid page.
QtObject {
    property int count: 0
    property int pageSize: 12
    property int firstIndex: 0

    readonly property int currentPage: count === 0 ? 0 : Math.floor(firstIndex / pageSize) + 1
    readonly property int totalPages: Math.ceil(count / pageSize)
    readonly property bool canGoBack: firstIndex >= pageSize
    readonly property bool canGoForward: firstIndex + pageSize < count

    function clamp() {
        if (firstIndex >= count)
            firstIndex = count === 0 ? 0 : Math.floor((count - 1) / pageSize) * pageSize
    }

    function toFirst() {
        firstIndex = 0
    }

    function previous() {
        firstIndex = Math.max(0, firstIndex - pageSize)
    }

    function next() {
        if (canGoForward)
            firstIndex += pageSize
    }

    onCountChanged: clamp()
    onPageSizeChanged: clamp()
}
