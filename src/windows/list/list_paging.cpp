/*
 * Turns a record count, a zoom and a wanted page into what one page shows, storing nothing between
 * calls. view() runs the steps in order: zoom 20 with overflow becomes 19 first, because the page
 * size, page count and first record all depend on it.
 */
#include "list_paging.h"

#include <algorithm>
#include <cmath>

int ListPaging::recordsPerPage(int zoom, bool overflow, double gridHeight, double scrollWidth) {
    const double s = overflow ? scrollWidth : 0;
    // Zoom 7 with overflow: (6300 - 300 - 240) / 2100 floors to 2, matching 19 / 7.
    const double rows = std::floor((gridHeight - HeaderRow - s) / (zoom * RowUnit));
    return rows > 0 ? static_cast<int>(rows) : 0;
}

std::int64_t ListPaging::pageCount(std::int64_t records, int perPage) {
    if (records <= 0 || perPage <= 0) return 0;
    return records / perPage + (records % perPage != 0 ? 1 : 0);
}

std::int64_t ListPaging::firstRecord(std::int64_t page, int zoom, bool overflow) {
    const int k = overflow ? RecordsAtZoom1Overflowing : RecordsAtZoom1;
    // The inner division must truncate first: page 2 at zoom 3 starts at 20 / 3 + 1 = 7.
    return (page - 1) * (k / zoom) + 1;
}

std::int64_t ListPaging::pageOfRecord(std::int64_t record, int zoom, bool overflow) {
    const int k = overflow ? RecordsAtZoom1Overflowing : RecordsAtZoom1;
    // 19 / 20 is 0, so the minimum of 1 prevents a division by zero below.
    const std::int64_t perPage = std::max(1, k / zoom);
    return record / perPage + (record % perPage != 0 ? 1 : 0);
}

std::int64_t ListPaging::clampPage(std::int64_t page, std::int64_t pages) {
    return std::clamp<std::int64_t>(page, 1, std::max<std::int64_t>(pages, 1));
}

std::int64_t ListPaging::gridRows(std::int64_t records, int perPage, std::int64_t page) {
    if (records - std::int64_t(perPage) * page > 0) return perPage + 1;
    // Last page: 45 records at 20 a page leave 45 - 40 + 1 = 6 rows on page 3, header included.
    return records - (page - 1) * perPage + 1;
}

bool ListPaging::hasFiller(std::int64_t records, int perPage, std::int64_t page) {
    return records - std::int64_t(perPage) * page > 0;
}

double ListPaging::thumbnailTop(int dataRow, int zoom, double height) {
    return GridTop + HeaderRow + (dataRow - 1) * rowHeight(zoom) + (thumbnailSide(zoom) - height) / 2;
}

double ListPaging::thumbnailLeft(double backgroundLeft, int zoom, double width) {
    return backgroundLeft + 30 + (thumbnailSide(zoom) - width) / 2;
}

ListPaging::PageView ListPaging::view(std::int64_t records, int zoom, bool overflow,
                                      std::int64_t wantedPage) {
    PageView v;
    if (forcesZoom19(zoom, overflow)) zoom = MaxZoom - 1;
    v.perPage = recordsPerPage(zoom, overflow);
    v.pages = pageCount(records, v.perPage);
    v.scrollVisible = v.pages >= 2;
    v.page = clampPage(wantedPage, v.pages);
    v.first = firstRecord(v.page, zoom, overflow);
    // Without records, page and first are still 1 while dataRows stays 0.
    if (records > 0) {
        v.dataRows = gridRows(records, v.perPage, v.page) - 1;
        v.filler = hasFiller(records, v.perPage, v.page);
    }
    return v;
}
