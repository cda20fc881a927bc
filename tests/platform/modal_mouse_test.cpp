// A message box that opens while a scroll bar's arrow is held down: the desktop gives the mouse to the box,
// so the bar stops stepping; it does not step on, and open the box again, behind the box's back.
#include "platform/qt_platform.h"
#include "support/hang_watch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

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

    int boxes = 0;
    QObject::connect(bar, &QScrollBar::valueChanged, [&] {
        ++boxes;
        platform.MsgBox("The record cannot be read.", 16);
    });
    // Each box stays open longer than the bar waits before it repeats a step, then is answered.
    QElapsedTimer open;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            open.invalidate();
            return;
        }
        if (!open.isValid()) open.start();
        if (open.elapsed() > 900) {
            open.invalidate();
            box->defaultButton()->click();
        }
    });
    answer.start();
    // The right arrow pressed, and held.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, 10));
    QTest::qWait(900);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(bar->value(), 2);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, 10));
    // The bar answers the next click as usual.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, 10));
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(bar->value(), 3);
}

} // namespace
