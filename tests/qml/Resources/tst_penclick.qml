import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "qrc:/Resources"

// One pen press clicks at most one area: the topmost visible, enabled pen-clickable one.
Item {
    id: root
    width: 600
    height: 600

    Component {
        id: sceneComponent
        Item {
            property alias back: back
            property alias front: front
            property alias frontHolder: frontHolder
            property alias clipper: clipper
            width: 400
            height: 400
            RMMouseArea {
                id: back
                objectName: "back"
                property int clicks: 0
                anchors.fill: parent
                onClicked: clicks++
            }
            Item {
                id: frontHolder
                anchors.fill: parent
                RMMouseArea {
                    id: front
                    objectName: "front"
                    property int clicks: 0
                    x: 100
                    y: 100
                    width: 100
                    height: 100
                    onClicked: clicks++
                }
            }
            Item {
                id: clipper
                x: 300
                y: 300
                width: 50
                height: 50
                clip: true
                visible: false
                RMMouseArea {
                    objectName: "clipped"
                    property int clicks: 0
                    x: -250
                    y: -250
                    width: 300
                    height: 300
                    onClicked: back.clicks += 100
                }
            }
        }
    }

    TestCase {
        name: "PenClick"
        when: windowShown

        function init() {
            tabletAdapter.reset()
        }

        function test_overlapping_areas_data() {
            return [
                { tag: "front on top", change: "", front: 1, back: 0 },
                { tag: "front disabled", change: "disabled", front: 0, back: 1 },
                { tag: "front's parent disabled", change: "parentDisabled", front: 0, back: 1 },
                { tag: "front hidden", change: "hidden", front: 0, back: 1 },
                { tag: "front not pen-clickable", change: "noPen", front: 0, back: 1 },
                { tag: "back raised by z", change: "backOnTop", front: 0, back: 1 }
            ]
        }

        function test_overlapping_areas(data) {
            var scene = createTemporaryObject(sceneComponent, root)
            if (data.change === "disabled")
                scene.front.enabled = false
            else if (data.change === "parentDisabled")
                scene.frontHolder.enabled = false
            else if (data.change === "hidden")
                scene.front.visible = false
            else if (data.change === "noPen")
                scene.front.penClickEnabled = false
            else if (data.change === "backOnTop")
                scene.back.z = 1
            Pen.tap(scene.front)
            compare(scene.front.clicks, data.front)
            compare(scene.back.clicks, data.back)
            compare(tabletAdapter.callCount("click_inherited"), 1)
        }

        function test_each_press_clicks_once_and_edges_count() {
            var scene = createTemporaryObject(sceneComponent, root)
            Pen.tap(scene.front, 0, 0)
            Pen.tap(scene.front, 100, 100)
            compare(scene.front.clicks, 2)
            compare(scene.back.clicks, 0)
            Pen.tap(scene.front, 101, 50)
            compare(scene.front.clicks, 2)
            compare(scene.back.clicks, 1)
            Pen.tapAt(500, 500)
            compare(scene.back.clicks, 1)
        }

        // A press already taken by a listener that heard it first clicks nothing.
        function test_taken_press_clicks_nothing() {
            var taker = Qt.createQmlObject("import QtQuick 2.11; Connections { target: tabletView; " +
                                           "onPenClick: tabletAdapter.click_inherited() }", root)
            var scene = createTemporaryObject(sceneComponent, root)
            Pen.tap(scene.front)
            compare(scene.front.clicks, 0)
            taker.destroy()
        }

        // What a clipping parent hides takes no tap.
        function test_clipped_part_takes_no_tap() {
            var scene = createTemporaryObject(sceneComponent, root)
            scene.clipper.visible = true
            Pen.tap(scene.front, 50, 50)
            compare(scene.front.clicks, 1)
            Pen.tap(scene.clipper, 25, 25)
            compare(scene.back.clicks, 100)
        }
    }
}
