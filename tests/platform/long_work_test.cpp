#include "platform/long_work.h"
#include "support/hang_watch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Counts the paint events a widget receives.
class Painted : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A window with a button and a picture of its own, as the program's windows are.
struct Window {
    Window() {
        auto* layout = new QVBoxLayout(&top);
        button = new QPushButton(QStringLiteral("List"), &top);
        layout->addWidget(button);
        picture = new Painted;
        picture->setMinimumSize(40, 40);
        layout->addWidget(picture);
        top.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top, HangWatchMs));
    }
    QWidget top;
    QPushButton* button;
    Painted* picture;
};

TEST(LongWorkTest, TheWindowsRepaintAndTakeNoInputTillTheWorkEnds) {
    Window w;
    QSignalSpy clicks(w.button, &QPushButton::clicked);
    {
        QElapsedTimer sinceStart;
        sinceStart.start();
        LongWork work;
        // A change the work makes is painted at the next step once a while has passed, not before. Only a
        // step that came before the while was over can show the "not before": a busy machine may take
        // longer to reach it.
        const int before = w.picture->paints;
        w.picture->update();
        work.step();
        if (sinceStart.elapsed() < LongWork::RepaintEvery) {
            EXPECT_EQ(w.picture->paints, before);
        }
        QThread::msleep(LongWork::RepaintEvery + 10);
        work.step();
        EXPECT_GT(w.picture->paints, before);
        // At once when asked.
        const int then = w.picture->paints;
        w.picture->update();
        work.step(true);
        EXPECT_GT(w.picture->paints, then);

        // A click, keys and the close button: nothing happens.
        QTest::mouseClick(w.button, Qt::LeftButton);
        w.button->setFocus();
        QTest::keyClick(w.button, Qt::Key_Space);
        QCloseEvent close;
        QApplication::sendEvent(&w.top, &close);
        EXPECT_FALSE(close.isAccepted());
        EXPECT_TRUE(w.top.isVisible());
        // Input waiting when the work ends is dropped, not delivered afterwards.
        QCoreApplication::postEvent(w.button, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                              w.button->mapToGlobal(QPointF(5, 5)),
                                                              Qt::LeftButton, Qt::LeftButton, {}));
        QCoreApplication::postEvent(w.button, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                                              w.button->mapToGlobal(QPointF(5, 5)),
                                                              Qt::LeftButton, Qt::NoButton, {}));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.count(), 0);
    // Afterwards the window takes input again.
    QTest::mouseClick(w.button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(LongWorkTest, AModalBoxTheWorkOpensTakesItsInput) {
    Window w;
    LongWork work;
    QDialog box(&w.top);
    box.setWindowModality(Qt::ApplicationModal);
    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    QSignalSpy clicks(ok, &QPushButton::clicked);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, HangWatchMs));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

} // namespace
