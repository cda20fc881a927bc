#include "list_grid.h"

#include "platform/controls.h"
#include "platform/units.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTableView>

namespace {

constexpr std::uint32_t NoColour = 0xFFFFFFFF;
constexpr std::uint32_t CellBack = 0xE0E0E0, FixedBack = 0x8000000F, Background = 0x808080,
                        GridLines = 0xC0C0C0;

// A cell shows the beginning of its text that its row and column can hold: laying out the whole of a
// 25,000-character note in every cell of a page would take a noticeable time at each paint. The bound
// is generous (a line of the 9-point font is about 16 pixels high, a character at least 3 wide).
QString shownText(const QString& text, double rowHeight, double colWidth) {
    const int lines = twipsToPixels(rowHeight) / 12 + 2;
    const int chars = std::max(200, lines * (twipsToPixels(colWidth) / 3 + 2));
    QString shown = text.left(chars);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    qsizetype at = -1;
    for (int line = 0; line < lines; ++line) {
        at = shown.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0) return shown;
    }
    return shown.left(at);
}

// The grid's lines in light grey; everything else as the application's style draws it. (A style sheet
// would do the same, but would make every layout of the grid and its scroll bars match its rules again.)
class GridStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_Table_GridLineColor) return static_cast<int>(vbColor(GridLines).rgba());
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// A scroll bar of the grid. The grid lays out its scroll bars at every change of its size, asking
// each for its size hint several times; the hint depends only on the style and the font, so it is
// worked out once for each of them.
class GridScrollBar : public QScrollBar {
  public:
    using QScrollBar::QScrollBar;
    QSize sizeHint() const override {
        if (!hint_.isValid()) hint_ = QScrollBar::sizeHint();
        return hint_;
    }

  protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::PolishRequest:
        case QEvent::Polish:
            hint_ = QSize();
            break;
        default:
            break;
        }
        return QScrollBar::event(e);
    }

  private:
    mutable QSize hint_;
};

} // namespace

struct GridCell {
    QString text;
    std::uint32_t fore = NoColour;
    std::uint32_t back = NoColour;
};

class ListGridModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;
    int rows = 2, cols = 2, fixedRows = 1;
    std::vector<GridCell> cells = std::vector<GridCell>(4);
    std::vector<double> colWidths = std::vector<double>(2, ListGrid::DefaultColWidth);
    std::vector<double> rowHeights = std::vector<double>(2, ListGrid::MinRowHeight);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols; }

    GridCell& at(int r, int c) { return cells[static_cast<size_t>(r) * cols + c]; }
    const GridCell& at(int r, int c) const { return cells[static_cast<size_t>(r) * cols + c]; }

    void resize(int newRows, int newCols) {
        if (newCols == cols) {
            // Rows come and go at the end, in the cells' own storage.
            cells.resize(static_cast<size_t>(newRows) * newCols);
            rows = newRows;
            return;
        }
        std::vector<GridCell> next(static_cast<size_t>(newRows) * newCols);
        for (int r = 0; r < std::min(rows, newRows); ++r)
            for (int c = 0; c < std::min(cols, newCols); ++c)
                next[static_cast<size_t>(r) * newCols + c] = std::move(at(r, c));
        cells = std::move(next);
        rows = newRows;
        cols = newCols;
    }

    void reset() {
        beginResetModel();
        endResetModel();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const GridCell& cell = at(index.row(), index.column());
        const bool fixed = index.row() < fixedRows;
        switch (role) {
        case Qt::DisplayRole:
            return shownText(cell.text, rowHeights[index.row()], colWidths[index.column()]);
        case Qt::BackgroundRole:
            return vbColor(cell.back != NoColour ? cell.back : fixed ? FixedBack : CellBack);
        case Qt::ForegroundRole:
            return vbColor(cell.fore != NoColour ? cell.fore : 0);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
        }
        return {};
    }
};

ListGrid::ListGrid(QWidget* parent) : view_(new QTableView(parent)), model_(new ListGridModel(view_)) {
    view_->setObjectName(QStringLiteral("Tabla"));
    view_->setModel(model_);
    view_->setFont(programFont(9));
    view_->horizontalHeader()->hide();
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setMinimumSectionSize(1);
    view_->verticalHeader()->setMinimumSectionSize(1);
    view_->horizontalHeader()->setDefaultSectionSize(twipsToPixels(DefaultColWidth));
    view_->verticalHeader()->setDefaultSectionSize(twipsToPixels(MinRowHeight));
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setWordWrap(true);
    view_->setTextElideMode(Qt::ElideNone);
    // The headers, hidden, are laid out with the grid and have scroll bars of their own.
    for (QAbstractScrollArea* area : std::initializer_list<QAbstractScrollArea*>{
             view_, view_->horizontalHeader(), view_->verticalHeader()}) {
        area->setHorizontalScrollBar(new GridScrollBar(Qt::Horizontal, area));
        area->setVerticalScrollBar(new GridScrollBar(Qt::Vertical, area));
    }
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The grid's own horizontal scroll bar is as high as the window's page bar is wide.
    view_->horizontalScrollBar()->setFixedHeight(twipsToPixels(240));
    view_->setFrameShape(QFrame::NoFrame);
    auto* style = new GridStyle;
    style->setParent(view_);
    view_->setStyle(style);
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Base, vbColor(Background));
    view_->setPalette(pal);
    applyGeometry();
}

int ListGrid::Rows() const {
    return model_->rows;
}
int ListGrid::Cols() const {
    return model_->cols;
}

void ListGrid::setRows(int rows) {
    rows = std::max(rows, 0);
    if (rows == model_->rows) return;
    model_->resize(rows, model_->cols);
    model_->rowHeights.resize(static_cast<size_t>(rows), MinRowHeight);
    reshaped_ = true;
    changed();
}

void ListGrid::setCols(int cols) {
    cols = std::max(cols, 0);
    if (cols == model_->cols) return;
    model_->resize(model_->rows, cols);
    model_->colWidths.resize(static_cast<size_t>(cols), DefaultColWidth);
    reshaped_ = true;
    changed();
}

void ListGrid::setFixedRows(int rows) {
    fixedRows_ = rows;
    model_->fixedRows = rows;
    changed();
}

QString ListGrid::text(int row, int col) const {
    if (row < 0 || row >= model_->rows || col < 0 || col >= model_->cols) return {};
    return model_->at(row, col).text;
}

void ListGrid::setText(int row, int col, const QString& text) {
    if (row < 0 || row >= model_->rows || col < 0 || col >= model_->cols) return;
    model_->at(row, col).text = text;
    changed();
}

std::uint32_t ListGrid::cellForeColor(int row, int col) const {
    if (row < 0 || row >= model_->rows || col < 0 || col >= model_->cols) return NoColour;
    return model_->at(row, col).fore;
}

void ListGrid::setCellForeColor(int row, int col, std::uint32_t colour) {
    if (row < 0 || row >= model_->rows || col < 0 || col >= model_->cols) return;
    model_->at(row, col).fore = colour;
    changed();
}

std::uint32_t ListGrid::cellBackColor(int row, int col) const {
    if (row < 0 || row >= model_->rows || col < 0 || col >= model_->cols) return NoColour;
    return model_->at(row, col).back;
}

void ListGrid::setCellBackColor(int row, int col, std::uint32_t colour) {
    if (row < 0 || row >= model_->rows || col < 0 || col >= model_->cols) return;
    model_->at(row, col).back = colour;
    changed();
}

double ListGrid::ColWidth(int col) const {
    return col >= 0 && col < static_cast<int>(model_->colWidths.size()) ? model_->colWidths[col] : 0;
}

void ListGrid::setColWidth(int col, double twips) {
    if (col < 0 || col >= static_cast<int>(model_->colWidths.size())) return;
    model_->colWidths[col] = twips;
    changed();
}

double ListGrid::RowHeight(int row) const {
    return row >= 0 && row < static_cast<int>(model_->rowHeights.size()) ? model_->rowHeights[row] : 0;
}

void ListGrid::setRowHeight(int row, double twips) {
    if (row < 0 || row >= static_cast<int>(model_->rowHeights.size())) return;
    model_->rowHeights[row] = std::max(twips, MinRowHeight);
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

void ListGrid::setLeftAndWidth(double left, double width) {
    left_ = left;
    width_ = width;
    applyGeometry();
}

bool ListGrid::Visible() const {
    return !view_->isHidden();
}
void ListGrid::setVisible(bool visible) {
    view_->setVisible(visible);
}

void ListGrid::beginFill() {
    ++batching_;
}

void ListGrid::endFill() {
    if (batching_ > 0 && --batching_ == 0 && dirty_) changed();
}

void ListGrid::changed() {
    if (batching_ > 0) {
        dirty_ = true;
        return;
    }
    dirty_ = false;
    if (!reshaped_) {
        // The same rows and columns: only their texts, colours and sizes.
        if (model_->rows > 0 && model_->cols > 0)
            emit model_->dataChanged(model_->index(0, 0), model_->index(model_->rows - 1, model_->cols - 1));
        applySizes();
        return;
    }
    reshaped_ = false;
    // Rows come back at the height most of them have, so that only the others are resized.
    const int common =
        twipsToPixels(model_->rowHeights.size() > 1 ? model_->rowHeights.back() : MinRowHeight);
    if (view_->verticalHeader()->defaultSectionSize() != common)
        view_->verticalHeader()->setDefaultSectionSize(common);
    model_->reset();
    applySizes();
}

void ListGrid::applySizes() {
    QHeaderView* columns = view_->horizontalHeader();
    for (int c = 0; c < static_cast<int>(model_->colWidths.size()); ++c) {
        const int px = twipsToPixels(model_->colWidths[c]);
        if (columns->sectionSize(c) != px) columns->resizeSection(c, px);
    }
    QHeaderView* rows = view_->verticalHeader();
    for (int r = 0; r < static_cast<int>(model_->rowHeights.size()); ++r) {
        const int px = twipsToPixels(model_->rowHeights[r]);
        if (rows->sectionSize(r) != px) rows->resizeSection(r, px);
    }
}

void ListGrid::applyGeometry() {
    placeTw(view_, left_, Top, width_, DesignHeight);
}
