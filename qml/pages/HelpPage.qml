import QtQuick 2.11
import "../Resources"

// The help section of the main window: the pages of the user guide, one image at a time, with
// arrows to leaf through them. The guide's files are downloaded into the data folder; a page
// whose file arrives while it is shown is loaded again.
RMPage {
    id: helpPage
    objectName: "HelpPage"

    readonly property int guideLength: tabletAdapter.userGuide.length
    // Index into the guide; the page first shown is the last element.
    property int currentIndex: -1
    readonly property bool dialogOpen: tabletWindowProperties.masterPopupVisible || popupVisible

    // The main window calls this each time it shows the section.
    function onFakeCompleted() {
    }

    function guideDocument(index) {
        if (index < 0 || index >= guideLength)
            return ""
        var entry = tabletAdapter.userGuide[index]
        return entry && entry.user_guide_doc ? String(entry.user_guide_doc) : ""
    }

    function showCurrentPage() {
        var document = guideDocument(currentIndex)
        // Set again even when unchanged: the file behind it may be new.
        guideImage.source = ""
        guideImage.source = document === "" ? "" : "file:///" + applicationDirPath + document
    }

    // A guide that no longer holds the index starts again on its first page shown.
    function keepIndexInGuide() {
        if (currentIndex < 0 || currentIndex >= guideLength)
            currentIndex = guideLength - 1
    }

    function leaf(step) {
        tabletAdapter.interruptIdle()
        currentIndex += step
    }

    Component.onCompleted: currentIndex = guideLength - 1

    onVisibleChanged: {
        if (!visible)
            return
        tabletWindow.loadingIndicatorVisible = false
        showCurrentPage()
    }

    onCurrentIndexChanged: {
        if (visible)
            showCurrentPage()
    }

    Connections {
        target: tabletAdapter
        // While the page is hidden its image waits for the page to be shown: a guide file may
        // still be on its way.
        onUserGuideChanged: {
            helpPage.keepIndexInGuide()
            if (helpPage.visible)
                helpPage.showCurrentPage()
        }
        onFileDownloaded: {
            if (!helpPage.visible)
                return
            var document = helpPage.guideDocument(helpPage.currentIndex)
            if (document === "")
                return
            var path = String(filePath)
            var suffix = "/" + document
            if (path.length >= suffix.length && path.lastIndexOf(suffix) === path.length - suffix.length)
                helpPage.showCurrentPage()
        }
    }

    contentItem: Item {
        Image {
            id: leftArrow
            objectName: "guidePreviousArrow"
            x: 20
            width: 60
            height: 60
            anchors.verticalCenter: guideImage.verticalCenter
            enabled: helpPage.currentIndex < helpPage.guideLength - 1
            opacity: enabled ? 1.0 : 0.5
            source: "qrc:/Resources/icons/arrow_left.svg"
            sourceSize.width: width
            sourceSize.height: height
            RMMouseArea {
                anchors.fill: parent
                anchors.margins: -15
                enabled: !helpPage.dialogOpen
                onClicked: helpPage.leaf(1)
            }
        }

        Image {
            id: guideImage
            objectName: "guideImage"
            anchors.left: leftArrow.right
            anchors.leftMargin: 20
            anchors.right: rightArrow.left
            anchors.rightMargin: 20
            anchors.top: parent.top
            anchors.bottom: counter.top
            anchors.bottomMargin: 10
            fillMode: Image.PreserveAspectFit
            cache: false
        }

        Image {
            id: rightArrow
            objectName: "guideNextArrow"
            anchors.right: parent.right
            anchors.rightMargin: 20
            width: 60
            height: 60
            anchors.verticalCenter: guideImage.verticalCenter
            enabled: helpPage.currentIndex > 0
            opacity: enabled ? 1.0 : 0.5
            source: "qrc:/Resources/icons/arrow_right.svg"
            sourceSize.width: width
            sourceSize.height: height
            RMMouseArea {
                anchors.fill: parent
                anchors.margins: -15
                enabled: !helpPage.dialogOpen
                onClicked: helpPage.leaf(-1)
            }
        }

        Text {
            id: counter
            objectName: "guideCounter"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            text: helpPage.guideLength === 0 ? "0/0"
                                            : (helpPage.guideLength - helpPage.currentIndex) + "/" + helpPage.guideLength
            textFormat: Text.PlainText
            font.pixelSize: 30
        }
    }
}
