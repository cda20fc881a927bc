#pragma once

// What the List - Print grid shows of its cells, as the tests of its windows check it.
#include "platform/units.h"
#include "support/ink.h"
#include "windows/list/list_grid.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <gtest/gtest.h>

// A header cell shows its whole title: its lines, blanks aside, are the title, and they fit the
// header row's height and the column's width.
inline void expectWholeHeader(const ListGrid& grid, int col) {
    const QString title = grid.text(0, col);
    SCOPED_TRACE(title.toStdString());
    const QStringList lines = grid.shownLines(0, col);
    EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QString(title).remove(QLatin1Char(' ')));
    const QFontMetricsF metrics(grid.shownFont(0, col));
    const QRect cell = grid.cellRect(0, col);
    EXPECT_LE(lines.size() * metrics.height(), cell.height() - 1);
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), cell.width() - 1 + 0.5) << line.toStdString();
}

// Every record number of the page is drawn whole: its cell shows it on one line, it fits the cell's
// inside, and its ink (read from the drawn grid) keeps clear of the cell's last pixel columns. No record
// row reaches under the grid's horizontal scroll bar. Returns the numbers, top to bottom.
inline QStringList expectWholeNumbers(const ListGrid& grid) {
    const QImage shot = grid.view()->grab().toImage();
    const QScrollBar* bar = grid.horizontalScrollBar();
    const int bottom = bar->isHidden() ? grid.view()->height() : bar->geometry().top();
    QStringList numbers;
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
        const QString number = grid.text(r, 0);
        if (number.isEmpty()) continue;
        SCOPED_TRACE(number.toStdString());
        numbers << number;
        EXPECT_LT(r, grid.shownRows());
        const QRect cell = grid.cellRect(r, 0);
        EXPECT_LE(cell.bottom(), bottom - 1);
        EXPECT_EQ(grid.shownLines(r, 0), QStringList{number});
        // The inside: the cell less its right and bottom lines.
        const QRect inside(cell.left(), cell.top(), cell.width() - 1, cell.height() - 1);
        EXPECT_LE(QFontMetricsF(grid.shownFont(r, 0)).horizontalAdvance(number), inside.width());
        const auto [first, last] = inkColumns(shot, inside, vbColor(grid.cellBackColor(r, 0)).rgb());
        EXPECT_GT(first, inside.left());
        EXPECT_LT(last, inside.right() - 1);
    }
    return numbers;
}
