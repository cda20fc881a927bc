// The List - Print grid as the user sees it: whole header titles, cell text wrapped between words, the
// mouse wheel over the grid, the rows that fit, and the page shown from its top after a new selection.
#include "list_fixture.h"
#include "support/grid_checks.h"
#include "support/kind_params.h"

#include <QFontMetricsF>
#include <QWheelEvent>

namespace {

// A turn of the mouse wheel over w, in eighths of a degree (120 a notch; negative: down or right).
void wheel(QWidget* w, QPoint angle) {
    const QPointF at = QRectF(w->rect()).center();
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(w, &e);
}

class EveryKindHeaderTest : public ListTest, public ::testing::WithParamInterface<const ListKind*> {};
INSTANTIATE_TEST_SUITE_P(Kinds, EveryKindHeaderTest, ::testing::ValuesIn(pointersTo(ListKinds::all())),
                         KindName());

TEST_P(EveryKindHeaderTest, EveryHeaderShowsItsWholeTitleOnTheHeaderRowsLines) {
    const ListKind& k = *GetParam();
    sql(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(k.kind->table));
    restart();
    open(k.number);
    listAll(k.number);
    ASSERT_EQ(grid(k.number).Rows(), 2);
    for (int col = 0; col < grid(k.number).Cols(); ++col)
        expectWholeHeader(grid(k.number), col);
}

TEST_F(ListTest, AHeaderTooWideForItsColumnTakesTheLargestFontThatShowsItWhole) {
    sql("INSERT INTO Obra DEFAULT VALUES");
    restart();
    // A title wider than its column in the grid's font: the largest font that shows it whole on the
    // header row's one line. A title that fits keeps the grid's font, and so do the cells.
    open(23);
    listFields(23, {"Work", "Catalogue No.", "No. of Movements"});
    ListGrid& g = grid(23);
    EXPECT_EQ(g.shownLines(0, 3), QStringList({"No. of Movements"}));
    const double points = g.shownFont(0, 3).pointSizeF();
    EXPECT_LT(points, 9);
    EXPECT_GE(points, 6.5);
    EXPECT_EQ(g.shownLines(0, 1), QStringList({"Work"}));
    EXPECT_EQ(g.shownLines(0, 2), QStringList({"Catalogue No."}));
    EXPECT_EQ(g.shownFont(0, 1).pointSizeF(), 9);
    EXPECT_EQ(g.shownFont(1, 3).pointSizeF(), 9);
    // A header row with room for two lines: wrapped between the words, in the grid's font.
    g.setRowHeight(0, 600);
    EXPECT_EQ(g.shownLines(0, 3), QStringList({"No. of", "Movements"}));
    EXPECT_EQ(g.shownFont(0, 3).pointSizeF(), 9);
    expectWholeHeader(g, 3);
}

TEST_F(ListTest, CellTextWrapsBetweenWordsAndBreaksOnlyAWordWiderThanTheCell) {
    const QString many = QStringLiteral("Academy of St Martin in the Fields Chamber Ensemble of London");
    sql(QStringLiteral("INSERT INTO Orquesta (Nombre) VALUES ('Wiener Philharmoniker'), "
                       "('Concertgebouworkest Amsterdam'), ('%1'), ('Bach\rJ. S.')")
            .arg(many));
    restart();
    open(24);
    listFields(24, {"Name"});
    hscroll(24)->setValue(3); // rows of 900 twips: four lines of the grid's font
    const ListGrid& g = grid(24);
    const QFontMetricsF metrics(g.shownFont(1, 1));
    const double inside = g.cellRect(1, 1).width() - 1;
    const int fitting = static_cast<int>((g.cellRect(1, 1).height() - 1) / metrics.height());
    ASSERT_GE(fitting, 3);
    for (int r = 1; r <= 4; ++r)
        for (const QString& line : g.shownLines(r, 1))
            EXPECT_LE(metrics.horizontalAdvance(line), inside + 0.5) << line.toStdString();

    // A word narrower than the cell goes whole to the next line.
    ASSERT_LE(metrics.horizontalAdvance("Philharmoniker"), inside);
    EXPECT_EQ(g.shownLines(1, 1), QStringList({"Wiener", "Philharmoniker"}));
    // A word wider than the cell is broken where it reaches the cell's edge; the next word starts a line.
    ASSERT_GT(metrics.horizontalAdvance("Concertgebouworkest"), inside);
    const QStringList broken = g.shownLines(2, 1);
    ASSERT_GE(broken.size(), 3);
    EXPECT_EQ(broken.mid(0, broken.size() - 1).join(QString()), "Concertgebouworkest");
    EXPECT_EQ(broken.back(), "Amsterdam");
    // Many words: whole words only, as many whole lines as the row holds.
    const QStringList words = g.shownLines(3, 1);
    EXPECT_EQ(words.size(), fitting);
    EXPECT_TRUE(many.startsWith(words.join(QLatin1Char(' ')) + QLatin1Char(' ')));
    // A carriage return starts a line.
    EXPECT_EQ(g.shownLines(4, 1), QStringList({"Bach", "J. S."}));
}

TEST_F(ListTest, TheWheelOverTheGridTurnsThePagesAsOverThePageBar) {
    seedComposers(100);
    restart();
    open(22);
    listFields(22, {"Name"});
    QWidget* view = grid(22).view();
    wheel(view, {0, -120});
    EXPECT_EQ(vscroll(22)->value(), 2);
    EXPECT_EQ(numbers(22).front(), "21");
    EXPECT_EQ(state(22).MemoLisPosicion, 2);
    // The same notch over the bar itself turns the same one page.
    wheel(vscroll(22), {0, -120});
    EXPECT_EQ(vscroll(22)->value(), 3);
    wheel(view, {0, 120});
    EXPECT_EQ(vscroll(22)->value(), 2);
    EXPECT_EQ(numbers(22).front(), "21");
    // Sideways it moves only the grid's own columns, which fit here: the page stays.
    wheel(view, {-120, 0});
    EXPECT_EQ(vscroll(22)->value(), 2);
    // One page: the page bar is hidden and the wheel turns nothing.
    select(22, "SELECT * FROM Compositor WHERE rowid <= 5");
    switchAway();
    open(22);
    wheel(grid(22).view(), {0, -120});
    EXPECT_EQ(vscroll(22)->value(), 1);
    EXPECT_EQ(dataRows(22), 5);
}

TEST_F(ListTest, ARowThatDoesNotFitTheGridIsNotDrawn) {
    seedComposers(45);
    restart();
    open(22);
    listFields(22, {"Name"});
    const ListGrid& g = grid(22);
    const int height = g.view()->height();
    for (int zoom = 1; zoom <= ListPaging::MaxZoom; ++zoom) {
        SCOPED_TRACE(zoom);
        hscroll(22)->setValue(zoom);
        // The header and the records are drawn; the filler row never fits below them.
        ASSERT_TRUE(hasFiller(22));
        EXPECT_EQ(g.shownRows(), 1 + dataRows(22));
        EXPECT_LE(g.cellRect(dataRows(22), 0).bottom(), height - 1);
    }
    // Zoom 3: six rows of 900 twips end at 5700; below them the grid's dark background, not part of a row.
    hscroll(22)->setValue(3);
    const QImage shot = g.view()->grab().toImage();
    const QRect filler = g.cellRect(7, 1);
    ASSERT_LT(filler.top(), height);
    EXPECT_EQ(shot.pixelColor(filler.center().x(), filler.top() + 5), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(shot.pixelColor(filler.center().x(), height - 1), QColor(0x80, 0x80, 0x80));

    // Columns wider than the grid: every page, the first after List included, counts the grid's
    // horizontal scroll bar, nineteen rows, and the filler row fits under the bar.
    sql("INSERT INTO Obra (Nombre) SELECT Nombre FROM Compositor");
    restart();
    open(23);
    listAll(23);
    const ListGrid& wide = grid(23);
    const QRect bar = wide.horizontalScrollBar()->geometry();
    ASSERT_FALSE(wide.horizontalScrollBar()->isHidden());
    EXPECT_EQ(dataRows(23), 19);
    EXPECT_EQ(wide.shownRows(), 21);
    EXPECT_LT(wide.cellRect(19, 0).bottom(), bar.top());
    vscroll(23)->setValue(2);
    EXPECT_EQ(dataRows(23), 19);
    EXPECT_EQ(wide.shownRows(), 21);
    EXPECT_LT(wide.cellRect(19, 0).bottom(), bar.top());
}

// The page fill draws the grid from its first row and column: after a new selection the List - Print
// window shows the kept page (the restore's rule: the page of the previous selection, brought into the
// new one's pages) from its top, whatever the previous grid showed.
TEST_F(ListTest, AfterANewSelectionTheKeptPageIsShownFromItsTop) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
        "INSERT INTO Obra (Nombre) SELECT 'W' || i FROM n");
    restart();
    open(23);
    listAll(23);
    hscroll(23)->setValue(3);
    vscroll(23)->setValue(15);
    ASSERT_EQ(numbers(23).mid(0, 6), QStringList({"85", "86", "87", "88", "89", "90"}));
    grid(23).view()->setFocus();
    // Sideways, on the page shown (End would go to the last record's page).
    QTest::keyClick(grid(23).view(), Qt::Key_Right);
    ASSERT_GT(grid(23).horizontalScrollBar()->value(), 0);

    select(23, "SELECT * FROM Obra WHERE rowid > 100 ORDER BY rowid DESC");
    switchAway();
    open(23);
    const ListGrid& g = grid(23);
    EXPECT_EQ(vscroll(23)->value(), 15);
    EXPECT_EQ(numbers(23).mid(0, 6), QStringList({"85", "86", "87", "88", "89", "90"}));
    EXPECT_EQ(g.text(1, 1), "W116"); // the 85th of the new selection
    EXPECT_EQ(g.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(g.cellRect(0, 0).topLeft(), QPoint(0, 0));
    EXPECT_EQ(g.cellRect(1, 0).top(), g.cellRect(0, 0).bottom() + 1);
    EXPECT_EQ(g.shownRows(), 7);
}

} // namespace
