import QtQuick 2.11
import QtTest 1.2
import "qrc:/Resources"

// The paging shared by every arrow-paged grid: page counters and arrow states over list sizes,
// moves by the arrows, and a list that shrinks under the shown page.
Item {
    id: root

    Component {
        id: pagerComponent
        GridPager {}
    }

    TestCase {
        name: "GridPager"

        function pagerWith(count, pageSize, firstIndex) {
            var pager = createTemporaryObject(pagerComponent, root, { pageSize: pageSize, count: count })
            pager.firstIndex = firstIndex
            return pager
        }

        function test_states_data() {
            // count, pageSize, first index shown -> page, pages, back, forward
            return [
                { tag: "empty", count: 0, size: 12, first: 0, page: 0, pages: 0, back: false, fwd: false },
                { tag: "one", count: 1, size: 12, first: 0, page: 1, pages: 1, back: false, fwd: false },
                { tag: "exactly one page", count: 12, size: 12, first: 0, page: 1, pages: 1, back: false, fwd: false },
                { tag: "one past a page", count: 13, size: 12, first: 0, page: 1, pages: 2, back: false, fwd: true },
                { tag: "13, second page", count: 13, size: 12, first: 12, page: 2, pages: 2, back: true, fwd: false },
                { tag: "25, middle page", count: 25, size: 12, first: 12, page: 2, pages: 3, back: true, fwd: true },
                { tag: "25, last page", count: 25, size: 12, first: 24, page: 3, pages: 3, back: true, fwd: false },
                { tag: "six per page, seven", count: 7, size: 6, first: 0, page: 1, pages: 2, back: false, fwd: true },
                { tag: "six per page, eight, second", count: 8, size: 6, first: 6, page: 2, pages: 2, back: true, fwd: false },
                { tag: "four per page, five", count: 5, size: 4, first: 4, page: 2, pages: 2, back: true, fwd: false }
            ]
        }

        function test_states(data) {
            var pager = pagerWith(data.count, data.size, data.first)
            compare(pager.currentPage, data.page)
            compare(pager.totalPages, data.pages)
            compare(pager.canGoBack, data.back)
            compare(pager.canGoForward, data.fwd)
        }

        function test_moves_data() {
            // count, pageSize, start, moves ("n" next, "p" previous) -> first index after
            return [
                { tag: "forward through 25", count: 25, size: 12, start: 0, moves: "nn", first: 24 },
                { tag: "forward stops on the last page", count: 25, size: 12, start: 0, moves: "nnnn", first: 24 },
                { tag: "back stops at the start", count: 25, size: 12, start: 12, moves: "ppp", first: 0 },
                { tag: "forward on a single page", count: 12, size: 12, start: 0, moves: "n", first: 0 },
                { tag: "eight by six never skips a tile", count: 8, size: 6, start: 0, moves: "nn", first: 6 },
                { tag: "forward then back", count: 25, size: 12, start: 0, moves: "nnp", first: 12 }
            ]
        }

        function test_moves(data) {
            var pager = pagerWith(data.count, data.size, data.start)
            for (var i = 0; i < data.moves.length; ++i) {
                if (data.moves[i] === "n")
                    pager.next()
                else
                    pager.previous()
            }
            compare(pager.firstIndex, data.first)
        }

        function test_shrinking_list_data() {
            // The list shrinks from 25 while the page at start is shown.
            return [
                { tag: "to 13 from the last page", start: 24, count: 13, first: 12, page: 2, pages: 2 },
                { tag: "to 12 from the last page", start: 24, count: 12, first: 0, page: 1, pages: 1 },
                { tag: "to 0 from the last page", start: 24, count: 0, first: 0, page: 0, pages: 0 },
                { tag: "to 24 from the middle page", start: 12, count: 24, first: 12, page: 2, pages: 2 }
            ]
        }

        function test_shrinking_list(data) {
            var pager = pagerWith(25, 12, data.start)
            pager.count = data.count
            compare(pager.firstIndex, data.first)
            compare(pager.currentPage, data.page)
            compare(pager.totalPages, data.pages)
        }

        function test_growing_list_keeps_the_shown_page() {
            var pager = pagerWith(13, 12, 12)
            pager.count = 40
            compare(pager.firstIndex, 12)
            compare(pager.currentPage, 2)
            verify(pager.canGoForward)
        }
    }
}
