.pragma library

// The pen-click rule of RMMouseArea: one pen press clicks at most one area, the topmost
// visible and enabled pen-clickable area under the pen, in the order the scene paints.

// True when the scene point (x, y) lies within item, edges included.
function contains(item, x, y) {
    var p = item.mapFromItem(null, x, y)
    return p.x >= 0 && p.y >= 0 && p.x <= item.width && p.y <= item.height
}

// The children of item from bottom to top: by z, and in declaration order within one z.
function paintOrder(item) {
    var kids = []
    var list = item.children
    for (var i = 0; i < list.length; ++i) {
        var k = list[i]
        var j = kids.length - 1
        while (j >= 0 && kids[j].z > k.z) {
            kids[j + 1] = kids[j]
            --j
        }
        kids[j + 1] = k
    }
    return kids
}

function isCandidate(item, x, y) {
    return item.penTapArea === true && item.penClickEnabled && contains(item, x, y)
}

// The topmost pen-clickable area at (x, y) within item's subtree, or null. Invisible and
// disabled subtrees take no pen clicks; a clipping item hides what lies outside it.
function topmostIn(item, x, y) {
    if (!item.visible || !item.enabled)
        return null
    if (item.clip && !contains(item, x, y))
        return null
    var kids = paintOrder(item)
    var selfChecked = false
    for (var i = kids.length - 1; i >= 0; --i) {
        if (!selfChecked && kids[i].z < 0) {
            selfChecked = true
            if (isCandidate(item, x, y))
                return item
        }
        var found = topmostIn(kids[i], x, y)
        if (found)
            return found
    }
    if (!selfChecked && isCandidate(item, x, y))
        return item
    return null
}

// The topmost pen-clickable area at the scene point (x, y) of the scene that holds item.
function topmostAt(item, x, y) {
    var root = item
    while (root.parent)
        root = root.parent
    return topmostIn(root, x, y)
}
