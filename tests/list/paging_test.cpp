/*
 * Checks, against tables of worked cases, the arithmetic that splits a selection into pages and
 * the text that the year, movements and total time cells show. The paging half runs from records
 * per page, through the page count and the first record, to the page a record falls on after a
 * zoom change and the place of a thumbnail in twips. The cell half gives stored text to a function
 * and compares the returned string. Neither half opens a window or a database, so each case stands
 * alone.
 */
#include "windows/list/list_cells.h"
#include "windows/list/list_paging.h"

#include <gtest/gtest.h>

namespace {

// Inputs first, then what the view must return. Record and page numbers are 64-bit because one
// case has 3,000,000,000 records at one a page, past the range of a 32-bit int.
struct PageCase {
    std::int64_t records;
    int zoom;
    bool overflow;
    std::int64_t wanted;
    // expected
    int perPage;
    std::int64_t pages, page, first, dataRows;
    bool filler;
};

// With R records a page, the first record is (page - 1) * R + 1. For 45 records at zoom 1
// overflowing, R is 19, so page 3 starts at 2 * 19 + 1 = 39 and holds 45 - 38 = 7 rows. In these
// cases the filler is expected exactly when a later page exists.
TEST(ListPaging, RecordsPerPageAndPagesByZoomAndOverflow) {
    const PageCase cases[] = {
        // records, zoom, overflow, wanted page -> R, pages, page shown, first record, data rows, filler
        {45, 1, false, 1, 20, 3, 1, 1, 20, true},
        {45, 1, false, 3, 20, 3, 3, 41, 5, false},
        {40, 1, false, 2, 20, 2, 2, 21, 20, false},
        {20, 1, false, 1, 20, 1, 1, 1, 20, false},
        {21, 1, false, 2, 20, 2, 2, 21, 1, false},
        {41, 1, false, 9, 20, 3, 3, 41, 1, false},
        {45, 1, true, 3, 19, 3, 3, 39, 7, false},
        {12, 3, false, 2, 6, 2, 2, 7, 6, false},
        {45, 4, false, 1, 5, 9, 1, 1, 5, true},
        {45, 4, true, 1, 4, 12, 1, 1, 4, true},
        {41, 7, false, 21, 2, 21, 21, 41, 1, false},
        {10, 10, true, 1, 1, 10, 1, 1, 1, true},
        {10, 10, false, 5, 2, 5, 5, 9, 2, false},
        {10, 11, false, 10, 1, 10, 10, 10, 1, false},
        {10, 20, false, 4, 1, 10, 4, 4, 1, true},
        // zoom 20 with overflowing columns is shown at zoom 19
        {10, 20, true, 4, 1, 10, 4, 4, 1, true},
        // a kept page beyond the selection shows the last page; below 1 the first
        {5, 1, false, 7, 20, 1, 1, 1, 5, false},
        {5, 1, false, 0, 20, 1, 1, 1, 5, false},
        {0, 1, false, 3, 20, 0, 1, 1, 0, false},
        // a million records and more: pages and record numbers beyond 16 bits
        {1000000, 1, false, 50000, 20, 50000, 50000, 999981, 20, false},
        {1000000, 20, false, 1000000, 1, 1000000, 1000000, 1000000, 1, false},
        {1000001, 1, true, 999999, 19, 52632, 52632, 999990, 12, false},
        {40000, 1, false, 2000, 20, 2000, 2000, 39981, 20, false},
        {3000000000LL, 11, false, 2999999999LL, 1, 3000000000LL, 2999999999LL, 2999999999LL, 1, true},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, zoom " << c.zoom
                                        << (c.overflow ? " overflowing" : "") << ", page " << c.wanted);
        // The wanted page goes in unchecked and the view brings it into range: 9 of 3 pages gives
        // 3, and 0 gives 1. An empty selection has 0 pages yet still reports page 1 and first
        // record 1, with no data rows.
        const ListPaging::PageView v = ListPaging::view(c.records, c.zoom, c.overflow, c.wanted);
        EXPECT_EQ(v.perPage, c.perPage);
        EXPECT_EQ(v.pages, c.pages);
        EXPECT_EQ(v.page, c.page);
        EXPECT_EQ(v.first, c.first);
        EXPECT_EQ(v.dataRows, c.dataRows);
        EXPECT_EQ(v.filler, c.filler);
        // Derived from the expected page count, so the table needs no column for it: one page or
        // none shows no page bar.
        EXPECT_EQ(v.scrollVisible, c.pages >= 2);
    }
}

TEST(ListPaging, RowsPerPageFollowTheGridHeightAndAgreeWithTheFirstRecordRule) {
    const int fitting[] = {20, 10, 6, 5, 4, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The scroll bar takes room from the rows, so zoom 1 drops from 20 records to 19. At zoom 20
    // nothing is left for a record, which is why that zoom is forced to 19.
    const int overflowing[] = {19, 9, 6, 4, 3, 3, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    for (int z = 1; z <= 20; ++z) {
        SCOPED_TRACE(z);
        EXPECT_EQ(ListPaging::recordsPerPage(z, false), fitting[z - 1]);
        EXPECT_EQ(ListPaging::recordsPerPage(z, true), overflowing[z - 1]);
        EXPECT_EQ(ListPaging::forcesZoom19(z, true), z == 20);
        EXPECT_FALSE(ListPaging::forcesZoom19(z, false));
        // The first record of page 2 is the record after a full page.
        for (bool overflow : {false, true}) {
            // Zoom 20 with overflow holds 0 records, so it has no full page for a second one to
            // follow.
            if (ListPaging::forcesZoom19(z, overflow)) continue;
            EXPECT_EQ(ListPaging::firstRecord(2, z, overflow), ListPaging::recordsPerPage(z, overflow) + 1);
        }
    }
    // Equal widths do not overflow.
    EXPECT_FALSE(ListPaging::overflows(8430, 8430));
    EXPECT_TRUE(ListPaging::overflows(8430, 8431));
}

// The page is the count of records before this one, divided by the records a page and rounded
// down, plus 1. Record 41 at zoom 5 has 40 before it at 4 a page, so page 11; record 999981 at
// zoom 3 gives 999980 / 6 = 166663 whole pages, so 166664.
TEST(ListPaging, AZoomChangeKeepsTheRecordThatHeadedThePage) {
    struct Case {
        std::int64_t first;
        int zoom;
        bool overflow;
        std::int64_t page;
    } const cases[] = {
        {41, 2, false, 5},  // records 41 to 50
        {41, 5, false, 11}, // records 41 to 44
        {39, 2, true, 5},   // records 37 to 45
        {21, 2, false, 3},
        {21, 1, false, 2},
        {1, 20, false, 1},
        {7, 20, false, 7},
        // 16,777,217 is not exact in single precision; the page is.
        {16777217, 11, false, 16777217},
        {999981, 3, false, 166664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "record " << c.first << " at zoom " << c.zoom);
        EXPECT_EQ(ListPaging::pageOfRecord(c.first, c.zoom, c.overflow), c.page);
    }
}

TEST(ListPaging, ThumbnailsAreCentredOnTheirRowAndInThePictureColumn) {
    // A landscape picture at zoom 5: 1485 wide, centred in the 1485-twip square of row 2.
    EXPECT_EQ(ListPaging::thumbnailSide(5), 1485);
    // Rows start at 450 and are 300 twips high per zoom step. The picture is 1113.75 high, so half
    // of the 371.25 left over goes above it: 450 + 1500 + 185.625 = 2135.625.
    EXPECT_EQ(ListPaging::thumbnailTop(2, 5, 1485.0 * 3 / 4), 450 + 1500 + (1485 - 1485.0 * 3 / 4) / 2);
    EXPECT_EQ(ListPaging::thumbnailLeft(165, 5, 1485), 195);
    // A picture half as wide as the square leaves 742.5 twips, half of it on the left: 195 +
    // 371.25 = 566.25.
    EXPECT_EQ(ListPaging::thumbnailLeft(165, 5, 1485.0 / 2), 195 + 1485.0 / 4);
    EXPECT_EQ(ListPaging::thumbnailTop(1, 1, 285), 450);
}

// The number at the start of the text decides whether anything shows, but what shows is the stored
// text itself, so "0012" keeps its zeros and "1950s" its letter.
TEST(ListCells, YearCellsAreEmptyForNoNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", ""},    {"", ""},         {"abc", ""},        {" 0", ""},   {"1685", "1685"},
        {"18", "18"}, {"0012", "0012"}, {"1950s", "1950s"}, {"-5", "-5"},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(ListCells::yearCell(stored), QString(shown)) << stored;
}

// A "#" ends each name, so "Tail" without one is no movement, and an empty name ends the list.
// Seconds become hours, minutes and seconds without padding: 3725 is 1:2:5. "1x2" reads as 102, so
// 1:42, and a number too long stops at 9223372036854775807, the largest signed 64-bit value.
TEST(ListCells, MovementsOneLinePerMovementWithItsDuration) {
    const struct {
        const char* names;
        const char* times;
        const char* cell;
    } cases[] = {
        {"Allegro#Adagio#", " 307# 600#", "Allegro   0:5:7\rAdagio   0:10:0"},
        {"#", "#", ""},
        {"", "", ""},
        {"#Allegro#", " 1# 2#", ""},
        {"Largo#", " 59#", "Largo   0:0:59"},
        {"Largo#", " 60#", "Largo   0:1:0"},
        {"Largo#", " 3600#", "Largo   1:0:0"},
        {"Largo#", " 3725#", "Largo   1:2:5"},
        {" Largo  #", " 1#", " Largo     0:0:1"},
        {"Allegro#Adagio#Tail", " 1# 2#", "Allegro   0:0:1\rAdagio   0:0:2"},
        // A durations list shorter than the names: the others get no duration.
        {"One#Two#Three#", " 61#", "One   0:1:1\rTwo   0:0:0\rThree   0:0:0"},
        {"One#Two#", "", "One   0:0:0\rTwo   0:0:0"},
        {"One#Two#", " 5", "One   0:0:5\rTwo   0:0:0"},
        // Characters that are no digit count as 0; extra durations are not read.
        {"One#", "1x2# 9#", "One   0:1:42"},
        {"One#", "99999999999999999999999#", "One   2562047788015215:30:7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListCells::movementsCell(c.names, c.times), QString(c.cell)) << c.names << " | " << c.times;
}

// Here each part has at least two digits, and hours may take more: 360000 seconds is 100:00:00.
// Text that is no number counts as 0. "1e20" is read as a number but held at 9e18 seconds, hence
// 2500000000000000 hours.
TEST(ListCells, TotalTimeAsHoursMinutesSeconds) {
    const std::pair<const char*, const char*> cases[] = {
        {"907", "00:15:07"},
        {"3725", "01:02:05"},
        {"360000", "100:00:00"},
        {"0", "00:00:00"},
        {"59", "00:00:59"},
        {"60", "00:01:00"},
        {"3600", "01:00:00"},
        {"36000", "10:00:00"},
        {"", "00:00:00"},
        {"abc", "00:00:00"},
        {"1e20", "2500000000000000:00:00"},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(ListCells::totalTimeCell(stored), QString(shown)) << stored;
}

} // namespace
