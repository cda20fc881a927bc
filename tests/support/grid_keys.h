#pragma once

// The List - Print grid driven by the keys a grid answers, as its windows' tests check it: where each key
// leaves the page bar and the current row, and how the grid draws that row.
#include "platform/units.h"
#include "windows/common/fields.h"
#include "windows/list/list_grid.h"

#include <QKeySequence>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <span>
#include <string>

// A key pressed on the grid (times times), then the page the page bar stands on and the record number on
// the grid's current row.
struct GridKeyStep {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int times = 1;
    int page = 1;
    int record = 1;
};

// The row the grid draws as its current one: the row whose number cell is filled with the current row's
// colour, with the number's ink in the light text colour on it; 0 when none is, -1 when more than one is.
inline int drawnCurrentRow(const ListGrid& grid) {
    const QImage shot = grid.view()->grab().toImage();
    const QRgb back = vbColor(Fields::CurrentRowBack).rgb();
    int found = 0;
    for (int r = grid.FixedRows(); r < grid.shownRows(); ++r) {
        // Two pixels in from the cell's sides, clear of the focus frame along the grid's edges: the fill
        // right of the number, and the number's ink.
        const QRect inside = grid.cellRect(r, 0).adjusted(2, 2, -2, -2);
        if (shot.pixel(inside.right(), inside.center().y()) != back) continue;
        bool inked = false;
        for (int y = inside.top(); y <= inside.bottom() && !inked; ++y)
            for (int x = inside.left(); x <= inside.right() && !inked; ++x)
                inked = qGray(shot.pixel(x, y)) > 160; // smoothed edges aside
        if (!inked) continue;
        found = found == 0 ? r : -1;
    }
    return found;
}

// Each step's keys on the grid, which has the focus: the page bar on the step's page, the grid's current row
// on the step's record and drawn as the current row (the only one).
inline void expectGridKeys(ListGrid& grid, QScrollBar& pageBar, std::span<const GridKeyStep> steps) {
    for (const GridKeyStep& step : steps) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(step.modifiers, step.key)).toString().toStdString() +
                     " to " + std::to_string(step.record));
        for (int i = 0; i < step.times; ++i)
            QTest::keyClick(grid.view(), step.key, step.modifiers);
        EXPECT_EQ(pageBar.value(), step.page);
        const int row = grid.currentRow();
        EXPECT_EQ(grid.text(row, 0), QString::number(step.record));
        EXPECT_EQ(drawnCurrentRow(grid), row);
    }
}
