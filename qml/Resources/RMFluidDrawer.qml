import QtQuick 2.11

// The side drawer of the main window: "collapsed" (150 wide, the start state) or "expanded"
// (275 wide), white with a black border. The entries go into contentItem.
Item {
    id: drawer

    property Item contentItem: null
    property color backgroundColor: "white"
    property color borderColor: "black"
    property real itmRadius: 0

    state: "collapsed"
    states: [
        State {
            name: "collapsed"
            PropertyChanges { target: drawer; width: 150 }
        },
        State {
            name: "expanded"
            PropertyChanges { target: drawer; width: 275 }
        }
    ]

    onContentItemChanged: {
        if (contentItem) {
            contentItem.parent = frame
            contentItem.anchors.fill = frame
        }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        color: drawer.backgroundColor
        border.color: drawer.borderColor
        border.width: 1
        radius: drawer.itmRadius
    }
}
