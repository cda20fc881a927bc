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
#include <functional>
#include <gtest/gtest.h>
#include <optional>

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

        // A click and keys: nothing happens.
        QTest::mouseClick(w.button, Qt::LeftButton);
        w.button->setFocus();
        QTest::keyClick(w.button, Qt::Key_Space);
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

// Counts the presses and releases of the mouse's left button and of the key Space it receives.
class Pressed : public QWidget {
  public:
    QStringList seen;

  protected:
    void mousePressEvent(QMouseEvent*) override { seen << "press"; }
    void mouseReleaseEvent(QMouseEvent*) override { seen << "release"; }
    void keyPressEvent(QKeyEvent*) override { seen << "key press"; }
    void keyReleaseEvent(QKeyEvent*) override { seen << "key release"; }
};

// A press and its release are delivered together or refused together: a release whose press came before the
// work is delivered at once (what the press began ends), and one whose press came during the work is
// dropped, also after the work.
TEST(LongWorkTest, APressAndItsReleaseAreDeliveredWholeOrRefusedWhole) {
    enum When { Before, During, After };
    const struct Case {
        const char* name;
        When press, release;
        QStringList delivered; // by the release's end
    } cases[] = {
        {"pressed before, released during", Before, During, {"press", "release"}},
        {"pressed and released during", During, During, {}},
        {"pressed during, released after", During, After, {}},
    };
    struct Input {
        std::function<void(Pressed&)> press, release;
        QString pressed, released;
    };
    const Input inputs[] = {
        {[](Pressed& p) { QTest::mousePress(&p, Qt::LeftButton); },
         [](Pressed& p) { QTest::mouseRelease(&p, Qt::LeftButton); }, "press", "release"},
        {[](Pressed& p) { QTest::keyPress(&p, Qt::Key_Space); },
         [](Pressed& p) { QTest::keyRelease(&p, Qt::Key_Space); }, "key press", "key release"},
    };
    for (const Input& input : inputs) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name + (" " + input.pressed).toStdString());
            Pressed p;
            {
                std::optional<LongWork> work;
                for (When when : {Before, During, After}) {
                    if (when == During) work.emplace();
                    if (when == After) work.reset();
                    if (k.press == when) input.press(p);
                    if (k.release == when) input.release(p);
                }
            }
            QStringList expected;
            for (const QString& s : k.delivered)
                expected << (s == "press" ? input.pressed : input.released);
            EXPECT_EQ(p.seen, expected);
            // Afterwards the next press and its release are delivered.
            p.seen.clear();
            input.press(p);
            input.release(p);
            EXPECT_EQ(p.seen, QStringList({input.pressed, input.released}));
        }
    }
}

// The program's window, its close asking the user first as the program's main window does.
class Asking : public QWidget {
  public:
    int asked = 0;

  protected:
    void closeEvent(QCloseEvent* e) override {
        ++asked;
        e->accept();
    }
};

// A close asked during the work is kept: the window is closed once the work ends, as the close would have
// closed it, and not while a box the program opened asks the user something.
TEST(LongWorkTest, ACloseAskedDuringTheWorkClosesTheWindowOnceTheWorkEnds) {
    Asking top;
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top, HangWatchMs));
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    {
        LongWork work;
        EXPECT_FALSE(LongWork::closeAsked());
        QCloseEvent close;
        QApplication::sendEvent(&top, &close);
        EXPECT_FALSE(close.isAccepted());
        work.step(true);
        EXPECT_TRUE(top.isVisible());
        EXPECT_EQ(top.asked, 0);
        EXPECT_TRUE(LongWork::closeAsked());
        // The work opens a box that outlives it.
        box.show();
    }
    QTest::qWait(100);
    EXPECT_TRUE(top.isVisible());
    EXPECT_EQ(top.asked, 0);
    box.close();
    QElapsedTimer since;
    since.start();
    while (top.isVisible() && since.elapsed() < HangWatchMs)
        QTest::qWait(10);
    EXPECT_FALSE(top.isVisible());
    EXPECT_EQ(top.asked, 1);
    EXPECT_FALSE(LongWork::closeAsked());
}

} // namespace
