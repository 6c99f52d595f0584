import QtQuick 2.11

// The LU code list: search, sort by code, six rows per view. A description cut at its fifth
// line ends in "...view more"; touching it shows the whole description until touched again.
Rectangle {
    id: dialog

    readonly property int rowsPerView: 6
    readonly property int maxLines: EPD_DEVELOPER_MODE ? 4 : 5
    property string detailCode: ""
    property string detailText: ""
    readonly property bool detailShown: detailCode !== "" || detailText !== ""

    width: 0.9 * (parent ? parent.width : 1404)
    height: 0.75 * (parent ? parent.height : 1872)
    radius: 5
    color: "black"
    anchors.centerIn: parent

    function showDetail(code, desc) {
        detailCode = code
        detailText = desc
    }

    function hideDetail() {
        detailCode = ""
        detailText = ""
    }

    onVisibleChanged: {
        hideDetail()
        header.first = 0
        if (!visible)
            search.text = ""
        list.positionViewAtBeginning()
    }

    RMMouseArea {
        anchors.fill: parent
    }

    RMDialogHeader {
        id: header
        objectName: "luHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "LU Code List"
        pagingVisible: true
        perView: dialog.rowsPerView
        count: list.count
        onPaged: list.positionViewAtIndex(first, ListView.Beginning)
        onCloseClicked: dialog.visible = false
    }

    Row {
        id: controls
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.margins: 20
        height: 80
        spacing: 20

        RMTextField {
            id: search
            objectName: "luSearchField"
            width: controls.width - sortButton.width - controls.spacing
            height: 80
            label: "Search LU Code"
            inputFieldLeftPadding: 24 + 40 + 16
            keyBoardFieldHasIcon: true
            closeIcon: true
            keyboardImage: "qrc:/Resources/icons/search_clearldpi.png"
            background: Rectangle {
                color: "white"
                border.color: "black"
                border.width: 0.5
            }
            onTextChanged: {
                header.first = 0
                tabletAdapter.luSearchEventHandler(text)
                list.positionViewAtBeginning()
            }

            Image {
                x: 24
                width: 40
                height: 40
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/Resources/icons/search.svg"
                sourceSize.width: width
                sourceSize.height: height
            }
        }

        RMButtonNew {
            id: sortButton
            objectName: "luSortButton"
            width: 200
            height: 80
            text: "Sort"
            fontSize: 34
            fontBold: true
            buttonColor: "black"
            textColor: "white"
            borderColor: "white"
            borderWidth: 1
            horizontalIconEnabled: true
            horizontalIconSource: tabletAdapter.luDescendSorting ? "qrc:/Resources/icons/1to0filter.png"
                                                                 : "qrc:/Resources/icons/0to1filter.png"
            onClicked: tabletAdapter.luDescendSorting = !tabletAdapter.luDescendSorting
        }
    }

    Rectangle {
        id: frame
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: controls.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        color: "black"
        border.color: "white"
        border.width: 1

        ListView {
            id: list
            objectName: "luList"
            anchors.fill: parent
            anchors.margins: 1
            visible: !dialog.detailShown
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            snapMode: ListView.SnapToItem
            model: tabletAdapter.luCodeProxyModel

            delegate: Item {
                width: list.width
                height: list.height / dialog.rowsPerView

                Text {
                    id: codeText
                    objectName: "luCode"
                    width: 100
                    anchors.verticalCenter: parent.verticalCenter
                    text: "#" + code
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 28
                    horizontalAlignment: Text.AlignHCenter
                }

                Text {
                    id: descText
                    objectName: "luDesc"
                    anchors.left: codeText.right
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: desc
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 28
                    lineHeight: 1.1
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    maximumLineCount: dialog.maxLines
                }

                // Shortens the last line of a cut description and names the detail view.
                Rectangle {
                    objectName: "luViewMore"
                    visible: descText.truncated
                    anchors.right: descText.right
                    anchors.bottom: descText.bottom
                    width: viewMore.implicitWidth + 10
                    height: viewMore.implicitHeight
                    color: "black"

                    Text {
                        id: viewMore
                        anchors.right: parent.right
                        text: "...view more"
                        textFormat: Text.PlainText
                        color: "grey"
                        font.pixelSize: 28
                        font.bold: true
                    }
                }

                RMMouseArea {
                    anchors.fill: descText
                    enabled: descText.truncated
                    onClicked: {
                        tabletAdapter.interruptIdle()
                        dialog.showDetail(code, desc)
                    }
                }

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: "white"
                    opacity: 0.5
                }
            }
        }

        Flickable {
            objectName: "luDetail"
            anchors.fill: parent
            anchors.margins: 10
            visible: dialog.detailShown
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentHeight: Math.max(detailDesc.height + lessLabel.height, height)

            Text {
                id: detailCodeText
                objectName: "luDetailCode"
                width: 100
                text: "#" + dialog.detailCode
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 28
                horizontalAlignment: Text.AlignHCenter
            }

            Text {
                id: detailDesc
                objectName: "luDetailText"
                anchors.left: detailCodeText.right
                anchors.right: parent.right
                text: dialog.detailText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 28
                lineHeight: 1.1
                wrapMode: Text.WordWrap
            }

            Text {
                id: lessLabel
                anchors.right: parent.right
                anchors.top: detailDesc.bottom
                text: "...view less"
                textFormat: Text.PlainText
                color: "grey"
                font.pixelSize: 28
                font.bold: true
            }

            RMMouseArea {
                objectName: "luDetailArea"
                anchors.fill: parent
                onClicked: {
                    tabletAdapter.interruptIdle()
                    dialog.hideDetail()
                }
            }
        }
    }
}
