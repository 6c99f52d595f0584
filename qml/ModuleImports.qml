import QtQuick 2.11
import QtQuick.Window 2.11

// The Qt modules with plugins that the shell and its first pages import. The start loads this
// document first: a module's plugin is set up on the main thread, which a page's load in the
// background would otherwise wait for.
QtObject {
}
