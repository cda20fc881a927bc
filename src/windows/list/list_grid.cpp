/*
 * Draws a grid of text cells with fixed header rows and describes it to assistive technology.
 * ListGrid is the outward face: it checks indexes, changes the data held by GridView, then calls
 * changed(), which places the scroll bar, asks for a repaint and announces the change. Between
 * beginFill and endFill that work is only noted and then done once. Painting asks layoutOf for the
 * lines of a cell, which wraps the text on first need and keeps the result with the cell.
 * GridAccessible and GridCellAccessible read the same GridView data when they are asked.
 */
#include "list_grid.h"

#include "platform/controls.h"
#include "platform/units.h"
#include "windows/common/fields.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace {

// Marks a cell that has no colour of its own: the background then follows from the kind of row,
// and the text is drawn in colour 0.
constexpr std::uint32_t NoColour = 0xFFFFFFFF;
constexpr std::uint32_t CellBack = 0xE0E0E0, FixedBack = 0x8000000F, Background = 0x808080,
                        GridLines = 0xC0C0C0, FixedGridLines = 0x000000;

// A cell shows the beginning of its text that its row and column can hold: laying out the whole of a
// 25,000-character note in every cell of a page would take a noticeable time at each paint. The bound
// is generous (a line of the 9-point font is about 16 pixels high, a character at least 3 wide).
QString shownText(const QString& text, double rowHeight, double colWidth) {
    // A row 100 pixels high gives 100 / 12 + 2 = 10 lines, and a column 90 pixels wide then gives
    // 10 * (90 / 3 + 2) = 320 characters. Small cells still get 200.
    const int lines = twipsToPixels(rowHeight) / 12 + 2;
    const int chars = std::max(200, lines * (twipsToPixels(colWidth) / 3 + 2));
    QString shown = text.left(chars);
    // The pairs go first: replacing single carriage returns before them would turn each pair into
    // two line breaks and show an empty line between.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Starting at -1 makes the first search begin at 0. With lines = 3, "a\nb\nc\nd" has its third
    // break at 5 and is cut to "a\nb\nc"; a text with fewer breaks is returned whole.
    qsizetype at = -1;
    for (int line = 0; line < lines; ++line) {
        at = shown.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0) return shown;
    }
    return shown.left(at);
}

// Pixels between a cell's line and its text, on either side; a line that needs them gives them up.
constexpr int TextInset = 2;
// A header's text shrinks from the grid's 9 points to this at the least to fit the header row.
constexpr double SmallestHeaderPoints = 5, HeaderPointsStep = 0.25;

// One line ready to draw. The width is that of the laid-out text, from which drawText works out
// how much of the left inset remains.
struct ShownLine {
    QString text;
    qreal width = 0;
};

// The result of wrapText. layoutOf reads wordBroken to go on shrinking a header even when the
// number of its lines would already fit.
struct WrappedText {
    std::vector<ShownLine> lines;
    bool wordBroken = false;
};

// A line taken from the layout includes the blanks at which it was wrapped; they are neither drawn
// nor allowed to count when a long word is broken into pieces.
QString withoutTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

// Lays out text in lines of lineWidth pixels as option wraps it, calling each(line, its text) until
// the layout ends or more() turns false.
template <class Each, class More>
void layOutLines(const QString& text, const QFont& font, QTextOption::WrapMode mode, qreal lineWidth,
                 Each each, More more) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && more(); line = layout.createLine()) {
        // The width has to be set before the line's start and length are read, as it decides where
        // the line ends.
        line.setLineWidth(lineWidth);
        each(line, text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
}

// The lines of a text in a cell whose inside is room pixels wide: carriage returns start lines, words
// wrap where a line would pass the insets, and a word is broken only where it alone is wider than the
// cell (its pieces fill the cell's width). At most maxLines lines.
WrappedText wrapText(const QString& text, const QFont& font, qreal room, int maxLines) {
    WrappedText out;
    // With a room of 99 pixels words wrap at 95, yet a single word of 97 stays whole, since it is
    // compared with the full room below. The lower bound of 1 keeps the width positive in very
    // narrow columns.
    const qreal width = std::max<qreal>(1, room - 2 * TextInset);
    // Both the outer layout and the one that breaks words ask this, and both add to the same list,
    // so maxLines also holds in the middle of a broken word.
    auto more = [&] { return static_cast<int>(out.lines.size()) < maxLines; };
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (!more()) break;
        // An empty paragraph is an empty line of the text and keeps its height; without this the
        // lines after it would move up.
        if (paragraph.isEmpty()) {
            out.lines.push_back({});
            continue;
        }
        layOutLines(
            paragraph, font, QTextOption::WordWrap, width,
            [&](const QTextLine& line, const QString& words) {
                // Word wrapping leaves a line wider than the room only where a word has no place
                // to break. Such a line is laid out again at the full room, wrapping at any
                // character.
                if (line.naturalTextWidth() <= room) {
                    out.lines.push_back({withoutTrailingBlanks(words), line.naturalTextWidth()});
                    return;
                }
                out.wordBroken = true;
                layOutLines(
                    withoutTrailingBlanks(words), font, QTextOption::WrapAnywhere, room,
                    [&](const QTextLine& piece, const QString& pieceText) {
                        out.lines.push_back({pieceText, piece.naturalTextWidth()});
                    },
                    more);
            },
            more);
    }
    return out;
}

} // namespace

// What a cell draws, made for the size of its inside and kept until its text or size changes.
struct CellLayout {
    // The size and header flag for which the lines were made; layoutOf compares them with the
    // present ones. setText puts width back to -1, because a new text alone leaves the size as it
    // was.
    int width = -1, height = -1;
    bool header = false;
    QFont font;
    qreal ascent = 0, lineHeight = 0;
    std::vector<ShownLine> lines;
};

// The layout is held by a unique_ptr, so a cell can be moved but not copied; reshape moves cells
// for this reason, and their finished layouts go along.
struct GridCell {
    QString text;
    std::uint32_t fore = NoColour;
    std::uint32_t back = NoColour;
    // Made when the cell is first drawn: a page's new cells cost no font or lines until then.
    mutable std::unique_ptr<CellLayout> layout;
};

// The grid's own widget: cells in rows and columns of given sizes, drawn on the dark background, the
// lines between them light grey (black around the fixed header row); a horizontal scroll bar at the
// bottom while the columns are wider.
class GridView : public QWidget {
  public:
    explicit GridView(QWidget* parent) : QWidget(parent), bar_(new QScrollBar(Qt::Horizontal, this)) {
        setObjectName(QStringLiteral("Tabla"));
        setFont(programFont(9));
        setFocusPolicy(Qt::StrongFocus);
        // Qt does not clear the widget before painting with this attribute, so paintEvent has to
        // fill the whole exposed area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        bar_->setFixedHeight(twipsToPixels(240));
        bar_->setSingleStep(20);
        bar_->hide();
        // Scrolling needs no more than a repaint, as the bar's value is read anew whenever cell
        // positions are worked out.
        connect(bar_, &QScrollBar::valueChanged, this, [this] { update(); });
        installAccessibility();
    }

    // cells holds rows * cols entries, row after row, while colWidths and rowHeights hold one
    // entry per column and per row. These sizes must change together; the initial 2 by 2 grid
    // therefore starts with 4 cells and two entries in each list.
    int rows = 2, cols = 2, fixedRows = 1;
    std::vector<GridCell> cells = std::vector<GridCell>(4);
    std::vector<double> colWidths = std::vector<double>(2, ListGrid::DefaultColWidth);
    std::vector<double> rowHeights = std::vector<double>(2, ListGrid::MinRowHeight);
    QPointer<QScrollBar> pages; // the window's page bar, which the wheel over the grid moves
    // The starting value 0 lies in the fixed row, and paintEvent marks no row above the first
    // unfixed one, so at first no row appears as current.
    int currentRow = 0;
    std::function<void(ListGrid::RowKey)> rowKey;
    std::function<void(int)> rowClicked;

    QScrollBar* bar() const { return bar_; }
    // No bounds are checked here; callers must pass a valid row and column. With 5 columns, row 2
    // and column 1 give entry 11.
    GridCell& at(int r, int c) { return cells[static_cast<size_t>(r) * cols + c]; }
    const GridCell& at(int r, int c) const { return cells[static_cast<size_t>(r) * cols + c]; }

    // Changes only the cells and the two counts. The caller must bring rowHeights or colWidths to
    // the new count before anything is measured or drawn.
    void reshape(int newRows, int newCols) {
        if (newCols == cols) {
            // Rows come and go at the end, in the cells' own storage.
            cells.resize(static_cast<size_t>(newRows) * newCols);
            rows = newRows;
            return;
        }
        // The place of a cell depends on the number of columns, so a new column count needs new
        // storage. Cells inside both shapes are moved over; the others go with the old storage.
        std::vector<GridCell> next(static_cast<size_t>(newRows) * newCols);
        for (int r = 0; r < std::min(rows, newRows); ++r)
            for (int c = 0; c < std::min(cols, newCols); ++c)
                next[static_cast<size_t>(r) * newCols + c] = std::move(at(r, c));
        cells = std::move(next);
        rows = newRows;
        cols = newCols;
    }

    QString shown(int r, int c) const {
        return shownText(at(r, c).text, rowHeights[static_cast<size_t>(r)],
                         colWidths[static_cast<size_t>(c)]);
    }

    // The lines the cell draws inside its lines: a header's whole text, in a smaller font where the
    // header row cannot hold it in the grid's; another cell's first lines, as many whole ones as fit.
    const CellLayout& layoutOf(int r, int c) const {
        const GridCell& cell = at(r, c);
        // One pixel of the column and one of the row belong to the lines at the right and the
        // bottom, just as paintEvent takes them off the inside.
        const int width = twipsToPixels(colWidths[static_cast<size_t>(c)]) - 1;
        const int height = twipsToPixels(rowHeights[static_cast<size_t>(r)]) - 1;
        const bool header = r < fixedRows;
        if (!cell.layout) cell.layout = std::make_unique<CellLayout>();
        CellLayout& l = *cell.layout;
        // A change of column width, row height or fixed rows shows up here as a difference, so the
        // setters for these need not touch the stored layouts.
        if (l.width == width && l.height == height && l.header == header) return l;
        // Everything starts over, including the font: a header shrunk for a narrow column gets its
        // full size back when the column grows. The size is stored even for an empty text, so that
        // case is not worked out twice.
        l = CellLayout{width, height, header, font(), 0, 0, {}};
        const QString text = shown(r, c);
        if (text.isEmpty() || width <= 0 || height <= 0) return l;
        // The loop ends only by the return inside. Other cells leave in the first pass; a header
        // goes down from 9 points in steps of 0.25 and stops at 5 at the latest, since 4.75 would
        // be below the smallest size.
        for (double points = l.font.pointSizeF();; points -= HeaderPointsStep) {
            l.font.setPointSizeF(points);
            const QFontMetricsF metrics(l.font, this);
            l.ascent = metrics.ascent();
            l.lineHeight = metrics.height();
            // An inside 40 pixels high with lines of 15 holds 2 whole lines. At least one line is
            // kept even where the row is lower than a line; drawText clips it.
            const int fitting = std::max(1, static_cast<int>(height / l.lineHeight));
            WrappedText wrapped =
                wrapText(text, l.font, width, header ? std::numeric_limits<int>::max() : fitting);
            // This is why a header is wrapped without a limit on its lines: with the limit, the
            // count could never exceed fitting and the font would not shrink.
            const bool fits = static_cast<int>(wrapped.lines.size()) <= fitting && !wrapped.wordBroken;
            l.lines = std::move(wrapped.lines);
            if (!header || fits || points - HeaderPointsStep < SmallestHeaderPoints) {
                // Reached by a header that is still too long at the smallest size; its last lines
                // are dropped.
                if (static_cast<int>(l.lines.size()) > fitting) l.lines.resize(static_cast<size_t>(fitting));
                return l;
            }
        }
    }

    // Rows are drawn while they fit whole in the grid's height; a row under the horizontal scroll bar
    // counts as fitting.
    int shownRows() const {
        // In a height of 60, rows of 17 pixels end at 17, 34, 51 and 68, so 3 are shown. Painting
        // and mouse clicks both use this count, and so agree on which rows exist on the screen.
        int y = 0, r = 0;
        for (; r < rows; ++r) {
            y += twipsToPixels(rowHeights[static_cast<size_t>(r)]);
            if (y > height()) break;
        }
        return r;
    }

    QRect cellRect(int r, int c) const {
        // Widths are converted to pixels one by one and then added, as in paintEvent. Converting
        // their sum instead could round differently and put the rectangle beside the drawn cell.
        int x = -bar_->value(), y = 0;
        for (int i = 0; i < c; ++i)
            x += twipsToPixels(colWidths[static_cast<size_t>(i)]);
        for (int i = 0; i < r; ++i)
            y += twipsToPixels(rowHeights[static_cast<size_t>(i)]);
        return {x, y, twipsToPixels(colWidths[static_cast<size_t>(c)]),
                twipsToPixels(rowHeights[static_cast<size_t>(r)])};
    }

    // The scroll bar's range and place for the columns and the grid's width as they are now.
    void placeBar() {
        int total = 0;
        for (int c = 0; c < cols; ++c)
            total += twipsToPixels(colWidths[static_cast<size_t>(c)]);
        const bool needed = total > width();
        if (needed) {
            const QRect place(0, height() - bar_->height(), width(), bar_->height());
            // The geometry is set only when it differs, as this runs after every unbatched change.
            if (bar_->geometry() != place) bar_->setGeometry(place);
            bar_->setPageStep(std::max(1, width()));
            // Columns 500 pixels wide in a grid of 300 give the range 0 to 200, so the last column
            // can just reach the right edge.
            bar_->setRange(0, total - width());
        } else {
            // The empty range also brings the value back to 0, which returns the columns to the
            // left edge once they fit.
            bar_->setRange(0, 0);
        }
        // The two are equal only when the bar is hidden though needed or shown though not needed,
        // which are the cases that call for a change.
        if (bar_->isHidden() == needed) bar_->setVisible(needed);
    }

  protected:
    void resizeEvent(QResizeEvent*) override { placeBar(); }

    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(e->rect(), vbColor(Background));
        const int areaHeight = height() - (bar_->isHidden() ? 0 : bar_->height());
        // Cells are kept off the strip under the scroll bar. The background was filled before the
        // clip was set, so it covers the exposed area in full.
        p.setClipRect(QRect(0, 0, width(), areaHeight) & e->rect());
        const QColor lines = vbColor(GridLines), fixedLines = vbColor(FixedGridLines);
        const int shownRowCount = shownRows();
        // Where the keys stand, shown while they act on the grid.
        const int current = hasFocus() && currentRow >= fixedRows ? currentRow : -1;
        int y = 0;
        for (int r = 0; r < shownRowCount && y < areaHeight; ++r) {
            const int h = twipsToPixels(rowHeights[static_cast<size_t>(r)]);
            const bool fixed = r < fixedRows;
            int x = -bar_->value();
            for (int c = 0; c < cols && x < width(); ++c) {
                const int w = twipsToPixels(colWidths[static_cast<size_t>(c)]);
                // Columns scrolled out to the left and those without width are not drawn, but x
                // still advances past them so that the following ones stand in their place.
                if (x + w > 0 && w > 0 && h > 0) {
                    const GridCell& cell = at(r, c);
                    // The cell, then its right and bottom lines.
                    const QRect inside(x, y, w - 1, h - 1);
                    // The current row's colour comes before a cell's own, which comes before the
                    // default for its kind of row. The text colour below follows the same
                    // precedence.
                    const std::uint32_t back = r == current            ? Fields::CurrentRowBack
                                               : cell.back != NoColour ? cell.back
                                               : fixed                 ? FixedBack
                                                                       : CellBack;
                    p.fillRect(inside, vbColor(back));
                    p.fillRect(QRect(x + w - 1, y, 1, h), fixed ? fixedLines : lines);
                    p.fillRect(QRect(x, y + h - 1, w, 1), fixed ? fixedLines : lines);
                    if (!cell.text.isEmpty())
                        drawText(p, inside, layoutOf(r, c),
                                 r == current ? Fields::CurrentRowText : cell.fore);
                }
                x += w;
            }
            y += h;
        }
    }

    void wheelEvent(QWheelEvent* e) override {
        // Sideways the grid's own columns, up and down the window's pages, as the wheel over either bar.
        const QPoint delta = e->angleDelta();
        // Equal movement in both directions counts as vertical and goes to the page bar.
        QScrollBar* target = std::abs(delta.x()) > std::abs(delta.y()) ? bar_ : pages.data();
        // The target is null when no page bar was set or it has since been destroyed. In that
        // case, or when the bar is hidden or disabled, the event is left to the parent widget.
        if (target && !target->isHidden() && target->isEnabled()) {
            QCoreApplication::sendEvent(target, e);
            return;
        }
        e->ignore();
    }

    void keyPressEvent(QKeyEvent* e) override {
        using Move = ListGrid::RowKey;
        static constexpr std::pair<int, Move> rowKeys[] = {
            {Qt::Key_Up, Move::Up},         {Qt::Key_Down, Move::Down},
            {Qt::Key_PageUp, Move::PageUp}, {Qt::Key_PageDown, Move::PageDown},
            {Qt::Key_Home, Move::First},    {Qt::Key_End, Move::Last}};
        switch (e->key()) {
        case Qt::Key_Left:
            bar_->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return;
        case Qt::Key_Right:
            bar_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return;
        // Home and End go to the first and the last cell, as a grid's Ctrl+Home and Ctrl+End do: this grid
        // has no cell of its own in a row. Ctrl changes nothing.
        case Qt::Key_Home:
            bar_->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        case Qt::Key_End:
            bar_->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        default:
            break;
        }
        // Home and End arrive here after moving the columns, the other row keys directly. A row
        // key counts as handled even without a handler and does not reach the parent.
        for (const auto& [key, move] : rowKeys)
            if (e->key() == key) {
                if (rowKey) rowKey(move);
                return;
            }
        QWidget::keyPressEvent(e);
    }

    void mousePressEvent(QMouseEvent* e) override {
        QWidget::mousePressEvent(e);
        if (e->button() != Qt::LeftButton || !rowClicked) return;
        const int y = e->position().toPoint().y();
        // With rows of 20 pixels, y = 45 passes the lower edges 20 and 40 and falls in row 2. Only
        // the height counts, so a click to the right of the last column also picks its row; header
        // rows and the space below the rows report nothing.
        for (int r = 0, top = 0, shown = shownRows(); r < shown; ++r) {
            top += twipsToPixels(rowHeights[static_cast<size_t>(r)]);
            if (y < top) {
                if (r >= fixedRows) rowClicked(r);
                return;
            }
        }
    }

    // The current row shows only while the grid has the focus.
    void focusInEvent(QFocusEvent* e) override {
        QWidget::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QWidget::focusOutEvent(e);
        update();
    }

  private:
    static void installAccessibility();

    void drawText(QPainter& p, const QRect& inside, const CellLayout& l, std::uint32_t fore) const {
        // Saving and restoring keeps this cell's clip, font and pen from affecting the cells and
        // lines drawn next.
        p.save();
        // Intersecting keeps the clip set by paintEvent, so the text stays off both the cell's own
        // lines and the scroll bar.
        p.setClipRect(inside, Qt::IntersectClip);
        p.setFont(l.font);
        p.setPen(vbColor(fore != NoColour ? fore : 0));
        qreal top = inside.top();
        for (const ShownLine& line : l.lines) {
            // In an inside of 100 pixels a line of 60 starts 2 pixels in, one of 99 starts 1 pixel
            // in, and a wider one starts at the edge.
            const qreal left = inside.left() + std::clamp<qreal>(inside.width() - line.width, 0, TextInset);
            // The point given to drawText is on the baseline, so the ascent is added to the top of
            // the line.
            p.drawText(QPointF(left, top + l.ascent), line.text);
            top += l.lineHeight;
        }
        p.restore();
    }

    QScrollBar* bar_;
};

// What assistive technology sees of the grid: a table of read-only cells, each named by its text.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    GridCellAccessible(GridView* view, QAccessibleInterface* table, int row, int col)
        : view_(view), table_(table), row_(row), col_(col) {}

    // An interface can still be held after the grid has shrunk or its widget is gone, so text,
    // rect and state ask this before they use the view.
    bool isValid() const override { return view_ && row_ < view_->rows && col_ < view_->cols; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return table_->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return table_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value)) return {};
        // Read from the grid at the time of the question, and the whole text, not just the part
        // that fits in the cell.
        return view_->at(row_, col_).text;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = view_->cellRect(row_, col_);
        return QRect(view_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        return row_ < view_->fixedRows ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State st;
        st.readOnly = true;
        if (!isValid() || !view_->isVisible()) st.invisible = true;
        return st;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The table cell interface is a second base class with its own address inside the object.
        // Since the result passes through void*, the cast must be made here.
        return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                    : nullptr;
    }

    int columnExtent() const override { return 1; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    int columnIndex() const override { return col_; }
    bool isSelected() const override { return false; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int rowIndex() const override { return row_; }
    QAccessibleInterface* table() const override { return table_; }

  private:
    // Becomes null when the widget is destroyed, which isValid then notices.
    QPointer<GridView> view_;
    QAccessibleInterface* table_;
    int row_, col_;
};

// Makes cell interfaces when they are asked for and keeps their ids by position. Qt's registry
// holds the interfaces themselves, so this class has to delete them there when the grid changes or
// goes away.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit GridAccessible(GridView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~GridAccessible() override { forgetCells(); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    // The cells, then the scroll bar.
    int childCount() const override { return view()->rows * view()->cols + 1; }
    QAccessibleInterface* child(int index) const override {
        const int cells = view()->rows * view()->cols;
        if (index < 0 || index > cells) return nullptr;
        if (index == cells) return QAccessible::queryAccessibleInterface(view()->bar());
        // Children are numbered row by row: in 3 rows of 4 columns, child 6 is row 1, column 2,
        // and child 12 is the scroll bar.
        return cellAt(index / view()->cols, index % view()->cols);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // The scroll bar is recognised by its object; cells have none and are looked up among the
        // registered interfaces.
        if (child->object() == view()->bar()) return view()->rows * view()->cols;
        for (auto it = cells_.begin(); it != cells_.end(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child) {
                const int row = static_cast<int>(it.key() >> 32),
                          col = static_cast<int>(it.key() & 0xFFFFFFFF);
                // A cell made for a position that the grid no longer has gets -1 instead of an
                // index belonging to another child.
                return row < view()->rows && col < view()->cols ? row * view()->cols + col : -1;
            }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = view()->mapFromGlobal(QPoint(x, y));
        for (int r = 0; r < view()->rows; ++r)
            for (int c = 0; c < view()->cols; ++c)
                if (view()->cellRect(r, c).contains(at)) return cellAt(r, c);
        return nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= view()->rows || column >= view()->cols) return nullptr;
        // The row takes the upper 32 bits and the column the lower ones; indexOfChild takes the
        // key apart the same way. The bounds check above keeps both from being negative.
        const qint64 key = (static_cast<qint64>(row) << 32) | static_cast<quint32>(column);
        if (auto it = cells_.find(key); it != cells_.end())
            return QAccessible::accessibleInterface(it.value());
        auto* cell = new GridCellAccessible(view(), const_cast<GridAccessible*>(this), row, column);
        // Registering hands the interface to Qt and returns its id. Later requests for the
        // position find that id, so a client keeps seeing the same object for a cell.
        cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override {
        return view()->fixedRows > 0 && column >= 0 && column < view()->cols && view()->rows > 0
                   ? view()->at(0, column).text
                   : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return view()->cols; }
    int rowCount() const override { return view()->rows; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // The grid was filled anew: its cells are made again when asked for.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

  private:
    GridView* view() const { return static_cast<GridView*>(widget()); }
    void forgetCells() {
        // Deleting by id removes each interface from Qt's registry too. The ids are dropped
        // afterwards so that cellAt does not look up deleted ones.
        for (QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }
    // Mutable because cellAt is const in Qt's interface but fills this as it goes.
    mutable QHash<qint64, QAccessible::Id> cells_;
};

void GridView::installAccessibility() {
    // A local static is initialised once, so one factory serves the grids however many are made.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            // The object's type is tested because GridView declares no Q_OBJECT and the class name
            // passed in is that of its base. Null leaves other widgets to Qt's remaining
            // factories.
            if (auto* view = dynamic_cast<GridView*>(object)) return new GridAccessible(view);
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}

ListGrid::ListGrid(QWidget* parent) : view_(new GridView(parent)) {
    applyGeometry();
}

QWidget* ListGrid::view() const {
    return view_;
}

QScrollBar* ListGrid::horizontalScrollBar() const {
    return view_->bar();
}

int ListGrid::Rows() const {
    return view_->rows;
}
int ListGrid::Cols() const {
    return view_->cols;
}

void ListGrid::setRows(int rows) {
    rows = std::max(rows, 0);
    if (rows == view_->rows) return;
    // Cells and row count first, then the heights, and changed() last, because it may lead to
    // reading them. Remaining rows keep their heights and new ones get the smallest.
    view_->reshape(rows, view_->cols);
    view_->rowHeights.resize(static_cast<size_t>(rows), MinRowHeight);
    changed();
}

void ListGrid::setCols(int cols) {
    cols = std::max(cols, 0);
    if (cols == view_->cols) return;
    view_->reshape(view_->rows, cols);
    // Must precede changed(), as placing the scroll bar adds up one width for each column.
    view_->colWidths.resize(static_cast<size_t>(cols), DefaultColWidth);
    changed();
}

int ListGrid::FixedRows() const {
    return view_->fixedRows;
}

void ListGrid::setFixedRows(int rows) {
    view_->fixedRows = rows;
    changed();
}

QString ListGrid::text(int row, int col) const {
    if (row < 0 || row >= view_->rows || col < 0 || col >= view_->cols) return {};
    return view_->at(row, col).text;
}

void ListGrid::setText(int row, int col, const QString& text) {
    if (row < 0 || row >= view_->rows || col < 0 || col >= view_->cols) return;
    GridCell& cell = view_->at(row, col);
    cell.text = text;
    // The object is kept and only marked as outdated; layoutOf fills it again when the cell is
    // next needed.
    if (cell.layout) cell.layout->width = -1;
    changed();
}

std::uint32_t ListGrid::cellForeColor(int row, int col) const {
    if (row < 0 || row >= view_->rows || col < 0 || col >= view_->cols) return NoColour;
    return view_->at(row, col).fore;
}

void ListGrid::setCellForeColor(int row, int col, std::uint32_t colour) {
    if (row < 0 || row >= view_->rows || col < 0 || col >= view_->cols) return;
    // Colours are applied while painting and are not part of the layout, so the wrapped lines stay
    // usable.
    view_->at(row, col).fore = colour;
    changed();
}

std::uint32_t ListGrid::cellBackColor(int row, int col) const {
    if (row < 0 || row >= view_->rows || col < 0 || col >= view_->cols) return NoColour;
    return view_->at(row, col).back;
}

void ListGrid::setCellBackColor(int row, int col, std::uint32_t colour) {
    if (row < 0 || row >= view_->rows || col < 0 || col >= view_->cols) return;
    view_->at(row, col).back = colour;
    changed();
}

double ListGrid::ColWidth(int col) const {
    return col >= 0 && col < static_cast<int>(view_->colWidths.size()) ? view_->colWidths[col] : 0;
}

void ListGrid::setColWidth(int col, double twips) {
    if (col < 0 || col >= static_cast<int>(view_->colWidths.size())) return;
    // Unlike a row height, a width has no lower bound: 0 hides the column.
    view_->colWidths[col] = twips;
    changed();
}

double ListGrid::oneLineWidth(const QString& text) const {
    const QFontMetricsF metrics(view_->font(), view_);
    // The advance, or the ink where the last glyph reaches past it; the insets on both sides and the line.
    const qreal ink = std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right());
    // An ink width of 80.3 becomes 81 + 4 + 1 = 86 pixels. layoutOf takes the line off again and
    // wrapText the insets, which leaves 81 for the words, so the text stays on one line.
    return pixelsToTwips(static_cast<int>(std::ceil(ink)) + 2 * TextInset + 1);
}

double ListGrid::RowHeight(int row) const {
    return row >= 0 && row < static_cast<int>(view_->rowHeights.size()) ? view_->rowHeights[row] : 0;
}

void ListGrid::setRowHeight(int row, double twips) {
    if (row < 0 || row >= static_cast<int>(view_->rowHeights.size())) return;
    view_->rowHeights[row] = std::max(twips, MinRowHeight);
    changed();
}

void ListGrid::setLeft(double twips) {
    left_ = twips;
    applyGeometry();
}

void ListGrid::setWidth(double twips) {
    width_ = twips;
    applyGeometry();
}

// Setting both values first places the widget once, without an intermediate position that has the
// new left and the old width.
void ListGrid::setLeftAndWidth(double left, double width) {
    left_ = left;
    width_ = width;
    applyGeometry();
}

bool ListGrid::Visible() const {
    // Tells whether the grid itself was hidden, so it can be true while the window around it is
    // not on the screen.
    return !view_->isHidden();
}
void ListGrid::setVisible(bool visible) {
    view_->setVisible(visible);
}

void ListGrid::beginFill() {
    // Fills may be nested; the work waits for the outermost endFill.
    ++batching_;
}

void ListGrid::endFill() {
    // An endFill without a matching beginFill does nothing, and a fill that changed nothing causes
    // no repaint.
    if (batching_ > 0 && --batching_ == 0 && dirty_) changed();
}

int ListGrid::currentRow() const {
    return view_->currentRow;
}

void ListGrid::setCurrentRow(int row) {
    if (view_->currentRow == row) return;
    view_->currentRow = row;
    // Outside a fill a repaint is enough, since neither texts nor sizes change and cell interfaces
    // can stay. During a fill the row joins the work done at its end.
    if (batching_ > 0)
        dirty_ = true;
    else
        view_->update();
}

void ListGrid::onRowKey(std::function<void(RowKey)> handler) {
    view_->rowKey = std::move(handler);
}

void ListGrid::onRowClicked(std::function<void(int row)> handler) {
    view_->rowClicked = std::move(handler);
}

void ListGrid::changed() {
    if (batching_ > 0) {
        dirty_ = true;
        return;
    }
    dirty_ = false;
    // The bar goes first because its value and visibility decide where the repaint puts the
    // columns.
    view_->placeBar();
    view_->update();
    // The reset reaches GridAccessible::modelChange, which drops its cell interfaces. It is sent
    // only while assistive technology is in use.
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(view_, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
    }
}

QString ListGrid::shownText(int row, int col) const {
    if (row < 0 || row >= view_->rows || col < 0 || col >= view_->cols) return {};
    return view_->shown(row, col);
}

QStringList ListGrid::shownLines(int row, int col) const {
    if (row < 0 || row >= view_->rows || col < 0 || col >= view_->cols) return {};
    // This may lay out the cell before it has ever been painted; painting then finds the result
    // ready if the size is the same.
    QStringList out;
    for (const ShownLine& line : view_->layoutOf(row, col).lines)
        out << line.text;
    return out;
}

QFont ListGrid::shownFont(int row, int col) const {
    if (row < 0 || row >= view_->rows || col < 0 || col >= view_->cols) return view_->font();
    return view_->layoutOf(row, col).font;
}

int ListGrid::shownRows() const {
    return view_->shownRows();
}

void ListGrid::setVerticalScrollBar(QScrollBar* pages) {
    view_->pages = pages;
}

QRect ListGrid::cellRect(int row, int col) const {
    if (row < 0 || row >= view_->rows || col < 0 || col >= view_->cols) return {};
    return view_->cellRect(row, col);
}

void ListGrid::applyGeometry() {
    // Only left and width vary; the top and the height are constants of the grid.
    placeTw(view_, left_, Top, width_, DesignHeight);
}
