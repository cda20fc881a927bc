// The Show - Edit window browsed with the mouse on its scroll bar's arrows while the record's picture decodes
// (held here until the test lets it go, as a picture of a hundred megapixels takes seconds): the button's
// release that comes meanwhile ends the arrow's repeat, and the bar, the order box and the record shown agree.
#include "show_fixture.h"
#include "support/scroll_arrows.h"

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

// A click on an arrow, its release coming while the picture decodes, is one step; an arrow held until it
// repeats once moves on to the record the bar then points at, once the decode ends.
TEST_F(InputDuringDecodeTest, AClickOnAnArrowIsOneStepAndTheBarTheOrderAndTheRecordAgree) {
    const struct Case {
        const char* name;
        int from;
        QStyle::SubControl arrow;
        int repeats; // of the arrow before the release
        int to;
    } cases[] = {
        {"Next clicked", 1, QStyle::SC_ScrollBarAddLine, 0, 2},
        {"Previous clicked", 4, QStyle::SC_ScrollBarSubLine, 0, 3},
        {"Next held till it repeats", 1, QStyle::SC_ScrollBarAddLine, 1, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        scrollTo(15, k.from);
        expectShown(k.from);
        PictureReads reads;
        EXPECT_TRUE(clickArrowDuringDecode(bar(), k.arrow, k.repeats, reads));
        // An arrow still repeating would have stepped again by then.
        QTest::qWait(ArrowRepeatsAfterMs * 3 / 2);
        expectShown(k.to);
    }
}

} // namespace
