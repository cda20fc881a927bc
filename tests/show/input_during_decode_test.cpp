// The Show - Edit window browsed with the mouse on its scroll bar's arrows while the record's picture decodes
// (held here until the test lets it go, as a picture of a hundred megapixels takes seconds): the arrow stops
// repeating as the decode's long work begins, the pointer is the busy one meanwhile, and the bar, the order
// box and the record shown agree.
#include "show_fixture.h"
#include "support/scroll_arrows.h"

#include <QWindow>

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

// A click on an arrow, its release coming while the picture decodes, is one step; so is an arrow held past the
// time it repeats, whether let go during the decode or after it.
TEST_F(InputDuringDecodeTest, AClickOnAnArrowOrAnArrowHeldIsOneStepAndTheBarTheOrderAndTheRecordAgree) {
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
        {"Previous held past the decode", 4, QStyle::SC_ScrollBarSubLine, Held::PastTheDecode, 3},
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

// The Next key held on the bar while the picture its press began decodes, repeating (the window system tells a
// release and a press, each a repeat) during the decode and after it: one step, the pointer busy meanwhile;
// the key let go, its next press steps again.
TEST_F(InputDuringDecodeTest, AKeyHeldWhileThePictureDecodesIsOneStep) {
    ctx->clientArea()->show();
    QWidget* top = bar()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top, HangWatchMs));
    QWindow* window = top->windowHandle();
    scrollTo(15, 1);
    bar()->setFocus();
    ASSERT_EQ(top->focusWidget(), bar());
    const auto repeat = [&] {
        QTest::simulateEvent(window, false, Qt::Key_Right, {}, {}, true);
        QTest::simulateEvent(window, true, Qt::Key_Right, {}, {}, true);
    };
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
        QTest::keyPress(window, Qt::Key_Right);
        EXPECT_FALSE(reads.waitedOut());
    }
    for (int i = 0; i < 3; ++i)
        repeat();
    QTest::keyRelease(window, Qt::Key_Right);
    EXPECT_EQ(pointer, Qt::WaitCursor);
    expectShown(2);
    QTest::keyClick(window, Qt::Key_Right);
    expectShown(3);
}

} // namespace
