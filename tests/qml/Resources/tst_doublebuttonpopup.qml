import QtQuick 2.11
import QtTest 1.2
import "qrc:/Resources"

// The Yes/No popup keeps its size for short questions and grows for long ones, so no line of a
// question is cut off.
Item {
    id: root
    width: 1404
    height: 1872

    TestCase {
        name: "DoubleButtonPopup"
        when: windowShown

        Component {
            id: popupComponent
            RMDoubleButtonPopup {
                anchors.fill: parent
            }
        }

        function test_box_fits_the_question_data() {
            var longText = ""
            for (var i = 0; i < 12; ++i)
                longText += "A line of a long question that wraps on the panel.\n"
            return [
                { tag: "short", text: "Do you want to restart device?", height: 450 },
                { tag: "long", text: longText, height: -1 }
            ]
        }

        function test_box_fits_the_question(data) {
            var popup = createTemporaryObject(popupComponent, root, { popupBody: data.text })
            var box = harness.find(popup, "popupBox")
            var body = harness.find(popup, "popupBody")
            if (data.height > 0)
                compare(box.height, data.height)
            else
                verify(box.height > 450)
            verify(body.contentHeight <= body.height)
        }
    }
}
