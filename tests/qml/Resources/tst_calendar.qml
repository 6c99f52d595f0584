import QtQuick 2.11
import QtTest 1.2
import VardeonTest 1.0
import "qrc:/Resources"

Item {
    id: root
    width: 800
    height: 800

    Component {
        id: calendarComponent
        RMCalender {
            width: 700
            height: 700
        }
    }

    SignalSpy {
        id: clickedSpy
        signalName: "clicked"
    }

    TestCase {
        name: "Calendar"
        when: windowShown

        function showMonth(calendar, year, month) {
            calendar.set(calendar.dateOf(year, month - 1, 1))
            harness.settle(calendar)
            var page = harness.find(calendar, "month_" + year + "_" + month)
            verify(page !== null, "month " + year + "/" + month)
            return page
        }

        // Column and row of the day's cell, counting the letters' row as row 0.
        function cellOf(calendar, page, day) {
            var cell = harness.find(page, "day_" + day)
            verify(cell !== null, "day " + day)
            return [Math.round(cell.x / cell.width), Math.round(cell.y / cell.height)]
        }

        function init() {
            tabletAdapter.reset()
            clickedSpy.clear()
        }

        function test_day_cells_data() {
            return [
                { tag: "1 March 2021 (Monday)", year: 2021, month: 3, day: 1, cell: [1, 1] },
                { tag: "31 March 2021", year: 2021, month: 3, day: 31, cell: [3, 5] },
                { tag: "1 August 2021 (Sunday)", year: 2021, month: 8, day: 1, cell: [0, 1] },
                { tag: "31 August 2021", year: 2021, month: 8, day: 31, cell: [2, 5] },
                { tag: "29 February 2020", year: 2020, month: 2, day: 29, cell: [6, 5] }
            ]
        }

        function test_day_cells(data) {
            var calendar = createTemporaryObject(calendarComponent, root)
            var page = showMonth(calendar, data.year, data.month)
            compare(cellOf(calendar, page, data.day), data.cell)
        }

        function test_months_have_their_days_only() {
            var calendar = createTemporaryObject(calendarComponent, root)
            var page = showMonth(calendar, 2021, 2)
            verify(harness.find(page, "day_28") !== null)
            compare(harness.find(page, "day_29"), null)
        }

        // Years below 100 are not moved into the 1900s.
        function test_early_years_keep_their_number() {
            var calendar = createTemporaryObject(calendarComponent, root)
            compare(calendar.dateOf(50, 2, 1).getFullYear(), 50)
            var page = showMonth(calendar, 50, 3)
            clickedSpy.target = calendar
            Pen.tap(harness.find(page, "day_7"))
            compare(clickedSpy.count, 1)
            compare(clickedSpy.signalArguments[0][0].getFullYear(), 50)
            compare(calendar.selectedDate.getFullYear(), 50)
        }

        function test_tap_selects_a_day_after_telling_the_facade() {
            var calendar = createTemporaryObject(calendarComponent, root)
            clickedSpy.target = calendar
            var page = showMonth(calendar, 2021, 3)
            Pen.tap(harness.find(page, "day_15"))
            compare(tabletAdapter.callCount("interruptIdle"), 1)
            compare(clickedSpy.count, 1)
            var date = clickedSpy.signalArguments[0][0]
            compare([date.getFullYear(), date.getMonth(), date.getDate()], [2021, 2, 15])
            compare(calendar.selectedDate.getDate(), 15)
        }

        function test_future_days_can_be_refused() {
            var calendar = createTemporaryObject(calendarComponent, root, { enableFutureDates: false })
            clickedSpy.target = calendar
            var next = new Date()
            next.setFullYear(next.getFullYear() + 1)
            var page = showMonth(calendar, next.getFullYear(), next.getMonth() + 1)
            var day = harness.find(page, "day_1")
            verify(!day.enabled)
            Pen.tap(day)
            mouseClick(day)
            compare(clickedSpy.count, 0)
            compare(tabletAdapter.callCount("interruptIdle"), 0)
        }

        function test_starts_on_today() {
            var calendar = createTemporaryObject(calendarComponent, root)
            var today = new Date()
            compare(calendar.selectedDate.getDate(), today.getDate())
            verify(harness.find(calendar, "month_" + today.getFullYear() + "_" + (today.getMonth() + 1)) !== null)
        }
    }
}
