// The Show - Edit window browsed with the mouse on its scroll bar's arrows and with the keys while the
// record's picture decodes (held here until the test lets it go, as a picture of a hundred megapixels takes
// seconds): the clicks that come meanwhile are each a step once it ends, a held arrow or key goes on at the
// pace of the decodes, the pointer is the busy one meanwhile, and the bar, the order box and the record shown
// agree.
#include "show_fixture.h"
#include "support/held_keys.h"
#include "support/kept_input.h"
#include "support/picture_seams.h"
#include "support/scroll_arrows.h"

#include <QThread>
#include <QWindow>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

class InputDuringDecodeTest : public ShowTest {
  protected:
    // Five composers with a picture each, the window open on the first.
    void SetUp() override {
        ShowTest::SetUp();
        const QString picture = pictureFile("scan.png", 400, 300);
        for (int i = 1; i <= 5; ++i)
            sql(QStringLiteral("INSERT INTO Compositor (Apellidos, Imagen) VALUES ('Surname%1', '%2')")
                    .arg(i)
                    .arg(picture));
        restart();
        open(15);
    }
    QScrollBar* bar() { return c<QScrollBar>(15, "HScroll"); }
    // The bar, the order box and the record shown all at position.
    void expectShown(int position) {
        EXPECT_EQ(bar()->value(), position);
        EXPECT_EQ(text(15, "TxtOrden"), QString::number(position));
        EXPECT_EQ(text(15, "TxtApellidos"), QStringLiteral("Surname%1").arg(position));
        EXPECT_EQ(state(15).Posicion, position);
    }
};

// A click on an arrow, its release coming while the picture decodes, is one step; so is an arrow held past
// the time it repeats and let go during the decode. Held on after the decode, it goes on at the pace of the
// decodes: let go once it has stepped again, it has made two steps.
TEST_F(InputDuringDecodeTest, AClickOnAnArrowIsOneStepAnArrowHeldGoesOnAndTheBarTheOrderAndTheRecordAgree) {
    const struct Case {
        const char* name;
        int from;
        QStyle::SubControl arrow;
        Held held;
        int to;
    } cases[] = {
        {"Next clicked", 1, QStyle::SC_ScrollBarAddLine, Held::Click, 2},
        {"Previous clicked", 4, QStyle::SC_ScrollBarSubLine, Held::Click, 3},
        {"Next held through the decode", 1, QStyle::SC_ScrollBarAddLine, Held::ThroughTheDecode, 2},
        {"Previous held past the decode", 4, QStyle::SC_ScrollBarSubLine, Held::PastTheDecode, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        scrollTo(15, k.from);
        expectShown(k.from);
        PictureReads reads;
        std::optional<Qt::CursorShape> pointer;
        EXPECT_TRUE(pressArrowDuringDecode(bar(), k.arrow, k.held, reads, &pointer));
        EXPECT_EQ(pointer, Qt::WaitCursor);
        EXPECT_EQ(overridingPointer(), std::nullopt);
        // An arrow still repeating would have stepped again by then.
        QTest::qWait(ArrowRepeatsAfterMs * 3 / 2);
        expectShown(k.to);
    }
}

// Next clicked three times quickly, the second and third clicks coming while the picture the first one
// brought decodes: three steps, each record's picture decoded, the bar, the order box and the record
// agreeing.
TEST_F(InputDuringDecodeTest, ThreeQuickClicksOnNextAreThreeSteps) {
    ctx->clientArea()->show();
    QWidget* top = bar()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top, HangWatchMs));
    QWindow* window = top->windowHandle();
    const QPoint next = bar()->mapTo(top, arrowPoint(bar(), QStyle::SC_ScrollBarAddLine));
    scrollTo(15, 1);
    std::optional<Qt::CursorShape> pointer;
    int shownDuringTheDecode = -1;
    {
        PictureReads reads;
        reads.hold();
        // Told only as the window's event loop turns, while the picture decodes.
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(window, Qt::LeftButton, {}, next);
            QTest::mouseClick(window, Qt::LeftButton, {}, next);
            shownDuringTheDecode = bar()->value();
            pointer = overridingPointer();
            reads.release();
        });
        QTest::mouseClick(window, Qt::LeftButton, {}, next);
        EXPECT_FALSE(reads.waitedOut());
    }
    EXPECT_EQ(shownDuringTheDecode, 2);
    EXPECT_EQ(pointer, Qt::WaitCursor);
    doKeptInput();
    expectShown(4);
    EXPECT_EQ(overridingPointer(), std::nullopt);
}

// The Next key held on the bar while the picture its press began decodes, repeating during the decode and
// after it, whether Qt marks the repeats as such or tells each as a release and a press at one time, unmarked
// (as on X11 when it does not see them together): one step for the decode, its repeats meanwhile dropped, the
// pointer busy meanwhile; a repeat after the decode steps again, as the key held goes on at the pace of the
// work; none after the key is let go; its next press steps again.
TEST_F(InputDuringDecodeTest, AKeyHeldWhileThePictureDecodesStepsOnceForTheDecode) {
    ctx->clientArea()->show();
    QWidget* top = bar()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top, HangWatchMs));
    QWindow* window = top->windowHandle();
    ulong time = 1000;
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked" : "unmarked");
        scrollTo(15, 1);
        bar()->setFocus();
        ASSERT_EQ(top->focusWidget(), bar());
        const auto repeat = [&] { keyRepeat(window, Qt::Key_Right, {}, time += 30, marked); };
        std::optional<Qt::CursorShape> pointer;
        {
            PictureReads reads;
            reads.hold();
            // Told only as the window's event loop turns, while the picture decodes.
            QTimer::singleShot(0, [&] {
                repeat();
                repeat();
                pointer = overridingPointer();
                reads.release();
            });
            const ulong pressedAt = time += 30;
            time += RepeatDelayMs;
            keyEvent(window, QEvent::KeyPress, Qt::Key_Right, {}, pressedAt);
            EXPECT_FALSE(reads.waitedOut());
        }
        doKeptInput();
        EXPECT_EQ(pointer, Qt::WaitCursor);
        expectShown(2);
        repeat();
        doKeptInput();
        keyEvent(window, QEvent::KeyRelease, Qt::Key_Right, {}, time += 30);
        doKeptInput();
        expectShown(3);
        keyEvent(window, QEvent::KeyPress, Qt::Key_Right, {}, time += 300);
        keyEvent(window, QEvent::KeyRelease, Qt::Key_Right, {}, time += 30);
        doKeptInput();
        expectShown(4);
    }
}

// A key held over records whose pictures are all slow (each decode lasts until the window's loop has turned
// twice), its repeats told as a release and a press at one time, unmarked, during each decode and between
// them: it steps at the pace of the decodes, and the stepping stops within one step of the key's release, the
// bar, the order box and the record agreeing.
TEST_F(InputDuringDecodeTest, AKeyHeldOverSlowPicturesStopsWithinAStepOfItsRelease) {
    const SeamsPutBack seams;
    ctx->clientArea()->show();
    QWidget* top = bar()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top, HangWatchMs));
    QWindow* window = top->windowHandle();
    scrollTo(15, 1);
    bar()->setFocus();
    struct Slow {
        std::mutex mutex;
        std::condition_variable turned;
        bool decoding = false, waitedOut = false;
        int turns = 0;
    };
    auto slow = std::make_shared<Slow>();
    PictureFile::setWatch([slow](PictureFile::Step step, const QString&) {
        if (step != PictureFile::Step::Pixels ||
            QThread::currentThread() == QCoreApplication::instance()->thread())
            return;
        std::unique_lock lock(slow->mutex);
        slow->decoding = true;
        const int from = slow->turns;
        slow->waitedOut |= !slow->turned.wait_for(lock, HangWatch, [&] { return slow->turns >= from + 2; });
        slow->decoding = false;
    });
    ulong time = 50000;
    const auto repeat = [&] { keyRepeat(window, Qt::Key_Right, {}, time += 30, false); };
    // Told only as the window's event loop turns, while a picture decodes.
    QTimer repeats;
    QObject::connect(&repeats, &QTimer::timeout, [&] {
        {
            std::lock_guard lock(slow->mutex);
            if (!slow->decoding) return;
            ++slow->turns;
        }
        repeat();
        slow->turned.notify_all();
    });
    repeats.start(5);
    const ulong pressedAt = time += 30;
    time += RepeatDelayMs;
    keyEvent(window, QEvent::KeyPress, Qt::Key_Right, {}, pressedAt);
    // Held on between the decodes.
    for (int i = 0; i < 4; ++i) {
        repeat();
        QCoreApplication::processEvents();
    }
    const int atRelease = bar()->value();
    keyEvent(window, QEvent::KeyRelease, Qt::Key_Right, {}, time += 30);
    doKeptInput();
    repeats.stop();
    PictureFile::setWatch({});
    EXPECT_FALSE(slow->waitedOut);
    EXPECT_GT(slow->turns, 0);
    EXPECT_GT(atRelease, 2);
    EXPECT_LE(bar()->value(), atRelease + 1);
    expectShown(bar()->value());
}

} // namespace
