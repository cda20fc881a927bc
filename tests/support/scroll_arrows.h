#pragma once

// Where the user clicks a scroll bar's arrows, and what a held arrow does.
#include "support/picture_reads.h"

#include <QGuiApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <optional>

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

// How the user holds the bar's arrow while the picture decode its press began is held: let go at the first
// turn of the window's event loop (a click), held past the time the arrow would repeat and let go while the
// decode is still held, or held past that time while the decode is held and after it ends, till the arrow has
// stepped once more, and let go then.
enum class Held { Click, ThroughTheDecode, PastTheDecode };

// The pointer's shape QGuiApplication::overrideCursor() gives, none when no shape overrides the windows' own.
inline std::optional<Qt::CursorShape> overridingPointer() {
    const QCursor* pointer = QGuiApplication::overrideCursor();
    return pointer ? std::optional(pointer->shape()) : std::nullopt;
}

// A press on the bar's arrow whose picture decode is held (reads) until the user lets go, or until after the
// time the arrow would repeat (Held::PastTheDecode, let go once the arrow has stepped again after the decode,
// or after a minute). Returns whether the release came so, the decode let go
// by the test, not by its hang watch; pointer is what overrode the windows' pointer as the decode was let go.
inline bool pressArrowDuringDecode(QScrollBar* bar, QStyle::SubControl arrow, Held held, PictureReads& reads,
                                   std::optional<Qt::CursorShape>* pointer = nullptr) {
    const QPoint at = arrowPoint(bar, arrow);
    reads.hold();
    bool released = false, decodeLetGo = false;
    const auto letDecodeGo = [&] {
        if (pointer) *pointer = overridingPointer();
        decodeLetGo = true;
        reads.release();
    };
    // Told only as the window's event loop turns, while the picture decodes.
    QTimer turned;
    turned.setSingleShot(true);
    QObject::connect(&turned, &QTimer::timeout, [&] {
        if (held != Held::PastTheDecode) {
            released = true;
            QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        }
        letDecodeGo();
    });
    turned.start(held == Held::Click ? 0 : ArrowRepeatsAfterMs * 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    const bool asHeld = decodeLetGo && !reads.waitedOut() && released == (held != Held::PastTheDecode);
    if (!released) {
        // Held on after the decode till the arrow steps again.
        const int stepped = bar->value();
        const bool steppedAgain = held != Held::PastTheDecode ||
                                  QTest::qWaitFor([&] { return bar->value() != stepped; }, HangWatchMs);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        return asHeld && steppedAgain;
    }
    return asHeld;
}
