#pragma once

// The page arithmetic of the List - Print windows, in twips and without widgets.
//
// A grid page is a header row of 300 twips and data rows of zoom x 300 twips (zoom 1 to 20) inside a
// grid of fixed height. When the grid's columns are wider than the grid (overflow) the grid's own
// horizontal scroll bar takes the width of a scroll bar off the height. Record numbers, pages and
// every product of them are 64-bit: a selection of millions of records pages to its end.
//
//   recordsPerPage(zoom, overflow)  R = Int((height - 300 - s) / (zoom x 300)); 20 / zoom, or 19 / zoom
//                                   when the columns overflow
//   forcesZoom19(zoom, overflow)    zoom 20 with overflowing columns would leave no record row: the
//                                   windows turn it into 19
//   pageCount(records, R)           the ceiling of records / R (0 for no record)
//   firstRecord(page, zoom, ovf)    1-based number of the record in the page's first data row
//   pageOfRecord(record, zoom, ovf) the page that holds that record at a new zoom (kept across a zoom)
//   clampPage(page, pages)          a wanted page brought into 1 .. the last page (1 when there is none)
//   gridRows(records, R, page)      rows of the grid for that page, header row included, filler excluded
//   hasFiller(records, R, page)     whether records follow the page (a filler row shows it)
//   thumbnailSide(zoom)             the thumbnail's square and the picture column's width
//   thumbnailTop/Left               the place of a thumbnail of a given size, centred on its data row
//                                   and in the picture column
//   view(records, zoom, ovf, page)  all of it for one page: what a page fill shows

#include <cstdint>

class ListPaging {
  public:
    static constexpr double GridTop = 150, GridHeight = 6300, HeaderRow = 300, RowUnit = 300;
    static constexpr double ScrollWidth = 240;
    static constexpr int MaxZoom = 20;
    // 20 records a page at zoom 1, 19 when the columns overflow.
    static constexpr int RecordsAtZoom1 = 20, RecordsAtZoom1Overflowing = 19;

    static int recordsPerPage(int zoom, bool overflow, double gridHeight = GridHeight,
                              double scrollWidth = ScrollWidth);
    static bool overflows(double gridWidth, double columnsWidth) { return gridWidth < columnsWidth; }
    static bool forcesZoom19(int zoom, bool overflow) { return zoom == MaxZoom && overflow; }
    static std::int64_t pageCount(std::int64_t records, int perPage);
    static std::int64_t firstRecord(std::int64_t page, int zoom, bool overflow);
    static std::int64_t pageOfRecord(std::int64_t record, int zoom, bool overflow);
    static std::int64_t clampPage(std::int64_t page, std::int64_t pages);
    static std::int64_t gridRows(std::int64_t records, int perPage, std::int64_t page);
    static bool hasFiller(std::int64_t records, int perPage, std::int64_t page);

    static double rowHeight(int zoom) { return zoom * RowUnit; }
    static double thumbnailSide(int zoom) { return zoom * RowUnit - 15; }
    static double thumbnailTop(int dataRow, int zoom, double height);
    static double thumbnailLeft(double backgroundLeft, int zoom, double width);

    struct PageView {
        int perPage = 0;            // R
        std::int64_t pages = 0;     // the page count (0 for no record)
        std::int64_t page = 1;      // the page shown
        std::int64_t first = 0;     // number of the record in data row 1
        std::int64_t dataRows = 0;  // records on the page
        bool filler = false;        // records follow the page
        bool scrollVisible = false; // the page bar shows from 2 pages on
    };
    static PageView view(std::int64_t records, int zoom, bool overflow, std::int64_t wantedPage);
};
