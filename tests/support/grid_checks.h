#pragma once

// What the List - Print grid shows of its cells, as the tests of its windows check it.
#include "windows/list/list_grid.h"

#include <QFontMetricsF>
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
