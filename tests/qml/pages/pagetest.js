.pragma library

// Helpers shared by the page tests.

// The recorded facade calls without the pen's own bookkeeping and without the calls that
// bindings make by themselves.
function pageCalls(adapter) {
    var ignored = ["preserve_event", "epaper_tablet_event", "click_inherited", "checkInfoValidity"]
    return adapter.callNames().filter(function(name) {
        return ignored.indexOf(name) < 0
    })
}

// Every visible text of item's subtree, in tree order.
function visibleTexts(item, out) {
    out = out || []
    if (!item.visible)
        return out
    if (item.textFormat !== undefined && typeof item.text === "string" && item.text !== "")
        out.push(item.text)
    for (var i = 0; i < item.children.length; ++i)
        visibleTexts(item.children[i], out)
    return out
}
