// The List - Print grid driven by the keys a grid answers: the current row moves through the page, and past
// the page's first or last row the page turns as the page bar turns it, the bar, the numbers and the kept
// page following; the current row shows while the grid has the focus.
#include "list_fixture.h"
#include "support/grid_keys.h"

namespace {

class ListGridKeysTest : public ListTest {
  protected:
    // 50 Composers listed by surname: three pages of 20, 20 and 10 at zoom 1, the grid given the focus.
    ListGrid& listFiftyWithFocus(int n) {
        seedComposers(50);
        restart();
        open(n);
        listFields(n, {"Surname"});
        EXPECT_EQ(vscroll(n)->maximum(), 3);
        return withFocus(n);
    }
    // The grid given the focus, its window the active one (where the focus shows).
    ListGrid& withFocus(int n) {
        QWidget* area = ctx->clientArea();
        area->show();
        area->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(area, HangWatchMs));
        grid(n).view()->setFocus();
        return grid(n);
    }
};

TEST_F(ListGridKeysTest, TheKeysMoveTheCurrentRowAndTurnThePagesAsTheBarDoes) {
    ListGrid& g = listFiftyWithFocus(22);
    const GridKeyStep steps[] = {
        {Qt::Key_Down, Qt::NoModifier, 19, 1, 20},    // down the page
        {Qt::Key_Down, Qt::NoModifier, 1, 2, 21},     // past its last row: the next page's first
        {Qt::Key_Up, Qt::NoModifier, 1, 1, 20},       // and back to the previous page's last
        {Qt::Key_PageDown, Qt::NoModifier, 1, 2, 40}, // a page on, on the same row
        {Qt::Key_PageDown, Qt::NoModifier, 1, 3, 50}, // the last page is shorter
        {Qt::Key_Down, Qt::NoModifier, 1, 3, 50},     // nothing past the last record
        {Qt::Key_PageDown, Qt::NoModifier, 1, 3, 50},
        {Qt::Key_PageUp, Qt::NoModifier, 1, 2, 30},
        {Qt::Key_Home, Qt::NoModifier, 1, 1, 1},
        {Qt::Key_Up, Qt::NoModifier, 1, 1, 1}, // nothing before the first
        {Qt::Key_End, Qt::NoModifier, 1, 3, 50},
        {Qt::Key_Home, Qt::ControlModifier, 1, 1, 1},
        {Qt::Key_End, Qt::ControlModifier, 1, 3, 50},
        {Qt::Key_PageUp, Qt::NoModifier, 2, 1, 10},
        {Qt::Key_PageUp, Qt::NoModifier, 1, 1, 1}, // the first page: its first row
    };
    expectGridKeys(g, *vscroll(22), steps);

    // The page shown is the kept page, and the counters count the selection as before.
    EXPECT_EQ(numbers(22).first(), "1");
    QTest::keyClick(g.view(), Qt::Key_PageDown);
    EXPECT_EQ(numbers(22).mid(0, 2), QStringList({"21", "22"}));
    EXPECT_EQ(state(22).MemoLisPosicion, 2);
    for (const char* counter : {"LabNumRegSeleccion", "LabNumRegSeleccion1"})
        EXPECT_EQ(caption(22, counter), "50") << counter;
    switchAway();
    open(22);
    EXPECT_EQ(vscroll(22)->value(), 2);
    EXPECT_EQ(numbers(22).first(), "21");
}

TEST_F(ListGridKeysTest, TheCurrentRowShowsOnlyWhileTheGridHasTheFocus) {
    ListGrid& g = listFiftyWithFocus(22);
    QTest::keyClick(g.view(), Qt::Key_Down);
    EXPECT_EQ(drawnCurrentRow(g), 2);
    // Elsewhere, every row in the design's colours; back in the grid, the row where it was.
    list(22)->setFocus();
    EXPECT_EQ(drawnCurrentRow(g), 0);
    g.view()->setFocus();
    EXPECT_EQ(drawnCurrentRow(g), 2);
    // A click makes a row current, and the keys go on from there; the bar pages as before, keeping the row.
    QTest::mouseClick(g.view(), Qt::LeftButton, {}, g.cellRect(7, 1).center());
    EXPECT_EQ(drawnCurrentRow(g), 7);
    QTest::keyClick(g.view(), Qt::Key_Down);
    EXPECT_EQ(g.text(g.currentRow(), 0), "8");
    vscroll(22)->setValue(2);
    EXPECT_EQ(g.text(g.currentRow(), 0), "28");
    EXPECT_EQ(drawnCurrentRow(g), 8);
    // A new listing starts on its first row.
    listFields(22, {"Name"});
    g.view()->setFocus();
    EXPECT_EQ(g.text(g.currentRow(), 0), "1");
}

TEST_F(ListGridKeysTest, EndAndHomeTakeTheColumnsToTheirEndsToo) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 45) "
        "INSERT INTO Obra (Nombre) SELECT 'W' || i FROM n");
    restart();
    open(23);
    listAll(23);
    ListGrid& g = withFocus(23);
    QScrollBar* columns = g.horizontalScrollBar();
    ASSERT_FALSE(columns->isHidden());
    const int pages = vscroll(23)->maximum();
    ASSERT_GE(pages, 2);
    // End is the last cell: the last record and the last column; Home the first of both.
    QTest::keyClick(g.view(), Qt::Key_End);
    EXPECT_EQ(vscroll(23)->value(), pages);
    EXPECT_EQ(g.text(g.currentRow(), 0), "45");
    EXPECT_EQ(columns->value(), columns->maximum());
    QTest::keyClick(g.view(), Qt::Key_Home);
    EXPECT_EQ(vscroll(23)->value(), 1);
    EXPECT_EQ(g.text(g.currentRow(), 0), "1");
    EXPECT_EQ(columns->value(), 0);
    EXPECT_EQ(drawnCurrentRow(g), 1);
}

} // namespace
