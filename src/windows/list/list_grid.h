#pragma once

// The grid of a List - Print window (Tabla): a table of text cells with one fixed header row, held as
// the window's code sees a flex grid: Rows, Cols, FixedRows, the text and colours of a cell, the width
// of a column and the height of a row in twips, and the grid's own place in twips.
//
// Rows and Cols keep what fits when they change (new cells are empty, new rows 300 twips high, new
// columns DefaultColWidth wide); a column keeps its width however often Cols changes. The header row
// shows in the button-face colour, the other cells light grey; the area outside the cells dark grey.
// A cell's text is kept as given (carriage returns, 25,000-character notes); what the cell shows is
// its first lines, with a carriage return starting a new line, wrapped between words (inside a word
// only where the word alone is wider than the cell), as many whole lines as the row holds. A header
// cell shows its whole text on the lines of the header row, in a smaller font where the grid's font
// needs more lines than the row holds. Rows are drawn while they fit whole in the grid's height.
//
// The grid is drawn by a widget of its own (GridView): a change of cells, rows or place only asks for a
// repaint, so a page turn or a zoom costs no item-view layout. Its horizontal scroll bar shows while
// the columns are wider than the grid; the mouse wheel over the grid moves that bar sideways and the
// window's page bar (setVerticalScrollBar) up and down, as the wheel over either bar does. Changes
// made between beginFill() and endFill() ask for one repaint, at endFill().
//
// The grid has a current row, drawn white on navy while the grid has the focus (the cells' own colours
// otherwise). The keys that move through a grid's rows (Up, Down, Page Up, Page Down, Home and End, with or
// without Ctrl) go to the window, which pages as the page bar does (onRowKey); Home and End also take the
// columns to their first and last, and Left and Right move them sideways. A click on a row makes it the
// current one.

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QScrollBar;
class QWidget;
class GridView;

class ListGrid {
  public:
    static constexpr double DefaultColWidth = 1200, MinRowHeight = 300;
    static constexpr double Top = 150, DesignLeft = 1695, DesignWidth = 8430, DesignHeight = 6300;

    // The grid is a child of parent and goes with it; this object only works while it exists.
    explicit ListGrid(QWidget* parent);

    // The widget that shows the grid (objectName "Tabla").
    QWidget* view() const;
    QScrollBar* horizontalScrollBar() const;
    // The window's page bar: the wheel over the grid moves it while it shows.
    void setVerticalScrollBar(QScrollBar* pages);

    int Rows() const;
    void setRows(int rows);
    int Cols() const;
    void setCols(int cols);
    int FixedRows() const;
    void setFixedRows(int rows);

    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    // &HBBGGRR colours of a cell; 0xFFFFFFFF when the cell has none of its own.
    std::uint32_t cellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, std::uint32_t colour);
    std::uint32_t cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, std::uint32_t colour);
    // What a cell shows: the beginning of its text that the cell can hold, carriage returns as lines.
    QString shownText(int row, int col) const;
    // The lines the cell draws, wrapped in its width, and the font it draws them in.
    QStringList shownLines(int row, int col) const;
    QFont shownFont(int row, int col) const;
    // The rows drawn: those that fit whole in the grid's height.
    int shownRows() const;
    // The cell's rectangle in the grid widget's pixels, as the horizontal scroll bar places it.
    QRect cellRect(int row, int col) const;

    double ColWidth(int col) const;
    void setColWidth(int col, double twips);
    // The width in twips of a column whose cells show text on one line, whole and clear of the cell's
    // lines (whole pixels).
    double oneLineWidth(const QString& text) const;
    double RowHeight(int row) const;
    void setRowHeight(int row, double twips);

    double Left() const { return left_; }
    void setLeft(double twips);
    double Width() const { return width_; }
    void setWidth(double twips);
    void setLeftAndWidth(double left, double width);
    double Height() const { return DesignHeight; }
    bool Visible() const;
    void setVisible(bool visible);

    void beginFill();
    void endFill();

    // The current row (a row after the fixed ones, or 0 for none).
    int currentRow() const;
    void setCurrentRow(int row);
    // A key that moves through the rows, for the window to carry out.
    enum class RowKey { Up, Down, PageUp, PageDown, First, Last };
    void onRowKey(std::function<void(RowKey)> handler);
    // A row clicked: whether the window lets it become current.
    void onRowClicked(std::function<void(int row)> handler);

  private:
    void applyGeometry();
    void changed();

    QPointer<GridView> view_;
    double left_ = DesignLeft, width_ = DesignWidth;
    int batching_ = 0;
    bool dirty_ = false;
};
