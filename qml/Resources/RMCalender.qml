import QtQuick 2.11

// Month calendar: a row of months, one in view, that the user pages through. Tapping a day
// selects it and emits clicked(date). With enableFutureDates false, days after today are grey
// and take no taps. Dates are built with their full year, so the first years of the era are
// not shifted by 1900.
Rectangle {
    id: calendar

    property bool enableFutureDates: true
    property date selectedDate: new Date()

    signal clicked(date date)

    readonly property var monthNames: ["January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December"]
    readonly property var dayLetters: ["S", "M", "T", "W", "T", "F", "S"]

    // Midnight of the given day of year y (any year from 0), month m (0-11).
    function dateOf(y, m, d) {
        var result = new Date(2000, m, d)
        result.setFullYear(y, m, d)
        return result
    }

    function sameDay(a, b) {
        return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate()
    }

    // The day shown in grid cell k (7 to 48) of month m of year y, or 0 for none.
    function dayInCell(y, m, k) {
        var first = dateOf(y, m, 1).getDay()
        var day = k - 7 - first + 1
        var last = dateOf(y, m + 1, 0).getDate()
        return day >= 1 && day <= last ? day : 0
    }

    function set(date) {
        selectedDate = dateOf(date.getFullYear(), date.getMonth(), date.getDate())
        months.positionViewAtIndex(date.getFullYear() * 12 + date.getMonth(), ListView.Center)
        months.currentIndex = date.getFullYear() * 12 + date.getMonth()
    }

    objectName: "Binder Calender"
    width: 500
    height: 100
    color: "white"

    Component.onCompleted: set(new Date())

    // A pen tap outside the days stops here instead of reaching what lies behind.
    RMMouseArea {
        anchors.fill: parent
    }

    ListView {
        id: months
        objectName: "calendarMonths"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 0
        clip: true
        model: 3000 * 12
        cacheBuffer: 0

        delegate: Item {
            id: month
            objectName: "month_" + year + "_" + (monthIndex + 1)
            readonly property int year: Math.floor(index / 12)
            readonly property int monthIndex: index % 12
            readonly property real cellWidth: width / 7
            readonly property real cellHeight: height * 0.875 / 7

            width: months.width
            height: months.height

            Text {
                id: header
                width: parent.width
                height: month.cellHeight / 2
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: calendar.monthNames[month.monthIndex] + " " + month.year
                textFormat: Text.PlainText
                font.pixelSize: Math.max(1, height * 0.8)
                font.bold: true
            }

            Grid {
                anchors.top: header.bottom
                columns: 7
                Repeater {
                    model: 49
                    Item {
                        id: cell
                        readonly property int day: index < 7 ? 0 : calendar.dayInCell(month.year, month.monthIndex, index)
                        readonly property var cellDate: day > 0 ? calendar.dateOf(month.year, month.monthIndex, day) : null
                        readonly property bool future: cellDate !== null && cellDate > new Date()
                        readonly property bool selectable: day > 0 && (calendar.enableFutureDates || !future)
                        objectName: day > 0 ? "day_" + day : ""
                        width: month.cellWidth
                        height: month.cellHeight
                        enabled: selectable

                        Rectangle {
                            anchors.centerIn: parent
                            width: Math.min(parent.width, parent.height) * 0.9
                            height: width
                            radius: width / 2
                            color: "transparent"
                            border.color: "black"
                            border.width: 2
                            visible: cell.cellDate !== null && calendar.sameDay(cell.cellDate, calendar.selectedDate)
                        }

                        Text {
                            anchors.centerIn: parent
                            text: index < 7 ? calendar.dayLetters[index] : (cell.day > 0 ? String(cell.day) : "")
                            textFormat: Text.PlainText
                            font.pixelSize: Math.max(1, cell.height * 0.45)
                            font.bold: index < 7 || (cell.cellDate !== null && calendar.sameDay(cell.cellDate, new Date()))
                            color: index >= 7 && cell.future && !calendar.enableFutureDates ? "grey" : "black"
                        }

                        RMMouseArea {
                            anchors.fill: parent
                            enabled: cell.selectable
                            onClicked: {
                                tabletAdapter.interruptIdle()
                                calendar.selectedDate = cell.cellDate
                                calendar.clicked(cell.cellDate)
                            }
                        }
                    }
                }
            }
        }
    }
}
