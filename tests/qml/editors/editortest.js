.pragma library

// Helpers shared by the editor tests.

// The message bubble of the shell, its text and its buttons.
function bubble(harness, window) {
    return harness.find(window, "notificationBubble")
}

function bubbleText(harness, window) {
    var b = bubble(harness, window)
    return b.visible ? b.notificationBody : ""
}
