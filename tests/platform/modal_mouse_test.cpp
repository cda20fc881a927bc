// A message box that opens while a scroll bar's arrow is held down: the desktop gives the mouse to the box,
// so the bar stops stepping; it does not step on, and open the box again, behind the box's back.
#include "platform/qt_platform.h"
#include "support/hang_watch.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A scroll bar whose arrow is held repeats its step after 500 ms; a box is answered well after that.
constexpr int RepeatLongDueMs = 1000;

TEST(ModalMouse, AScrollBarHeldWhenABoxOpensStopsStepping) {
    QtPlatform platform;
    QWidget window;
    window.resize(240, 40);
    auto* bar = new QScrollBar(Qt::Horizontal, &window);
    bar->setGeometry(0, 0, 240, 20);
    bar->setRange(1, 100);
    bar->setTracking(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, HangWatchMs));

    // Each box stays open until the bar's repeat of its step is long due, then is answered. Timers fire in
    // the order they fall due, however loaded the machine: a bar still stepping behind the box's back steps,
    // and opens a second box, before the first is answered.
    const auto answerBox = [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->defaultButton()->click();
    };
    int boxes = 0;
    QObject::connect(bar, &QScrollBar::valueChanged, [&] {
        ++boxes;
        QTimer::singleShot(RepeatLongDueMs, Qt::PreciseTimer, answerBox);
        platform.MsgBox("The record cannot be read.", 16);
    });
    // Should a box not be answered, the test ends all the same.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "a box was still open after the watchdog's minute";
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isModal() && top->isVisible()) top->hide();
    });
    watchdog.start(HangWatchMs);
    // The right arrow pressed, and held: the box opens and is answered before the press returns.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, 10));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(bar->value(), 2);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, 10));
    // The bar answers the next click as usual.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, 10));
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(bar->value(), 3);
}

} // namespace
