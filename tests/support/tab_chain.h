#pragma once

// A window's Tab chain walked as a keyboard user walks it, through the real widgets offscreen: Tab from the
// control that has the focus until the focus is back on it, then Shift+Tab the same way. At each stop the
// part of the window the stop covers is grabbed while it has the focus and again once Tab has taken the
// focus on: the focus shows when enough of its pixels changed, each by a contrast of 3:1 at least.
//
//   TabChain chain = walkTabChain();           from the control that has the focus now
//   expectTabChain(chain);                     both walks come back to the start, Shift+Tab meets the stops
//                                              Tab met in the reverse order, every stop shows its focus
//
// The window must be active (activateWindow and qWaitForWindowActive) and hold the focus.

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

struct TabChain {
    // The stops by name (stopName), in the order the walk met them, the start first.
    QStringList forward, backward;
    // Whether each walk came back to the start: one that did not met a trap, or stopped on a control.
    bool forwardReturns = false, backwardReturns = false;
    // The stops (forward) whose focus the pixels do not show, with how many pixels changed enough.
    QStringList unseen;
};

// A stop's name: its objectName, or its container's with its class (a strip's tab bar: "TabNivel1.QTabBar").
inline QString stopName(const QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    if (!w->objectName().isEmpty()) return w->objectName();
    const QWidget* parent = w->parentWidget();
    return (parent ? parent->objectName() : QString()) + '.' + QLatin1String(w->metaObject()->className());
}

// The contrast of two colours, as the desktop's accessibility rules reckon it (1:1 to 21:1).
inline double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixels of two grabs of the same place that differ by a contrast of 3:1 at least.
inline int pixelsStandingOut(const QImage& focused, const QImage& unfocused) {
    int count = 0;
    const QRect both = focused.rect() & unfocused.rect();
    for (int y = both.top(); y <= both.bottom(); ++y)
        for (int x = both.left(); x <= both.right(); ++x)
            if (contrastRatio(focused.pixelColor(x, y), unfocused.pixelColor(x, y)) >= 3) ++count;
    return count;
}

// The place of a stop in its window, grabbed as the window shows it.
inline QImage grabStop(QWidget* stop) {
    QWidget* top = stop->window();
    return top->grab(QRect(stop->mapTo(top, QPoint(0, 0)), stop->size())).toImage();
}

// How many pixels must stand out for a focus to show: a frame around the shorter sides of the stop at least,
// more than a text cursor blinking.
inline int focusPixelsNeeded(const QWidget* stop) {
    return std::max(24, 2 * std::min(stop->width(), stop->height()));
}

inline void settle() {
    // Redirects are synchronous; a box selects its text, and the frame takes its colours, a turn later.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

inline void pressTab(bool forward) {
    QWidget* focus = QApplication::focusWidget();
    QWindow* window = focus ? focus->window()->windowHandle() : nullptr;
    if (!window) return;
    // Shift+Tab as the desktop delivers it.
    if (forward)
        QTest::keyClick(window, Qt::Key_Tab);
    else
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    settle();
}

// One walk: the stops met from the start until the focus is back on it, stops on none or stays put, or
// maxStops were met.
inline QStringList walkOneWay(bool forward, bool* returns, QStringList* unseen, int maxStops) {
    settle();
    QPointer<QWidget> start = QApplication::focusWidget();
    QStringList names;
    *returns = false;
    if (!start) return names;
    QPointer<QWidget> at = start;
    for (int i = 0; i < maxStops; ++i) {
        names << stopName(at);
        const QImage focused = unseen ? grabStop(at) : QImage();
        pressTab(forward);
        QPointer<QWidget> next = QApplication::focusWidget();
        if (unseen && at) {
            QImage unfocused;
            if (next == at) {
                // The window's only stop: seen without the focus for a moment.
                at->clearFocus();
                settle();
                unfocused = grabStop(at);
                at->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                settle();
            } else {
                unfocused = grabStop(at);
            }
            const int standing = pixelsStandingOut(focused, unfocused);
            if (standing < focusPixelsNeeded(at))
                *unseen << QStringLiteral("%1 (%2)").arg(stopName(at)).arg(standing);
        }
        if (next && next == start) {
            *returns = true;
            return names;
        }
        if (!next || next == at) {
            names << stopName(next);
            return names;
        }
        at = next;
    }
    return names;
}

// Walks the chain from the control that has the focus: Tab round, then Shift+Tab round.
inline TabChain walkTabChain(int maxStops = 300) {
    TabChain chain;
    chain.forward = walkOneWay(true, &chain.forwardReturns, &chain.unseen, maxStops);
    chain.backward = walkOneWay(false, &chain.backwardReturns, nullptr, maxStops);
    return chain;
}

// The stops in the order Shift+Tab meets them, from the same start.
inline QStringList reversedChain(const QStringList& forward) {
    QStringList out;
    if (forward.isEmpty()) return out;
    out << forward.front();
    for (qsizetype i = forward.size() - 1; i > 0; --i)
        out << forward[i];
    return out;
}

inline void expectTabChain(const TabChain& chain) {
    const auto text = [](const QStringList& names) { return names.join(QStringLiteral(", ")).toStdString(); };
    EXPECT_TRUE(chain.forwardReturns) << "Tab: " << text(chain.forward);
    EXPECT_TRUE(chain.backwardReturns) << "Shift+Tab: " << text(chain.backward);
    EXPECT_EQ(text(chain.backward), text(reversedChain(chain.forward)));
    EXPECT_TRUE(chain.unseen.isEmpty()) << "focus not shown: " << text(chain.unseen);
}
