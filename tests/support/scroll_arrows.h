#pragma once

// Where the user clicks a scroll bar's arrows, and what a held arrow does.
#include "support/picture_reads.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

// A scroll bar's arrow held this long repeats.
inline constexpr int ArrowRepeatsAfterMs = 500;

// The middle of the bar's arrow (QStyle::SC_ScrollBarAddLine for Next, SC_ScrollBarSubLine for Previous).
inline QPoint arrowPoint(QScrollBar* bar, QStyle::SubControl arrow) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, arrow, bar).center();
}

// A click on the bar's arrow whose picture decode is held (reads) until the button's release has come: the
// release comes at the first turn of the window's event loop while the decode the press began is held, or,
// for repeats above 0, once the arrow has repeated that many times meanwhile. Returns whether it came so.
inline bool clickArrowDuringDecode(QScrollBar* bar, QStyle::SubControl arrow, int repeats,
                                   PictureReads& reads) {
    const QPoint at = arrowPoint(bar, arrow);
    const int from = bar->value(), step = arrow == QStyle::SC_ScrollBarAddLine ? 1 : -1;
    reads.hold();
    bool released = false;
    const auto release = [&] {
        if (released) return;
        released = true;
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        reads.release();
    };
    // Told only as the window's event loop turns, while the picture decodes.
    QTimer turned;
    turned.setSingleShot(true);
    QObject::connect(&turned, &QTimer::timeout, release);
    const QMetaObject::Connection repeated = QObject::connect(bar, &QScrollBar::valueChanged, [&](int v) {
        if (v == from + step * (1 + repeats)) release();
    });
    if (repeats == 0) turned.start(0);
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    QObject::disconnect(repeated);
    return released && !reads.waitedOut();
}
