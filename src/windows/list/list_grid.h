#pragma once

// The grid of a List - Print window (Tabla): a table of text cells with one fixed header row, held as
// the window's code sees a flex grid: Rows, Cols, FixedRows, the text and colours of a cell, the width
// of a column and the height of a row in twips, and the grid's own place in twips.
//
// Rows and Cols keep what fits when they change (new cells are empty, new rows 300 twips high, new
// columns DefaultColWidth wide); a column keeps its width however often Cols changes. The header row
// shows in the button-face colour, the other cells light grey; the area outside the cells dark grey.
// A cell's text is kept as given (carriage returns, 25,000-character notes); what the cell shows is
// its first lines, with a carriage return starting a new line.
//
// Changes made between beginFill() and endFill() reach the view once, at endFill().

#include <QPointer>
#include <QString>
#include <QTableView>
#include <cstdint>
#include <vector>

class QWidget;
class ListGridModel;

class ListGrid {
  public:
    static constexpr double DefaultColWidth = 1200, MinRowHeight = 300;
    static constexpr double Top = 150, DesignLeft = 1695, DesignWidth = 8430, DesignHeight = 6300;

    // The grid is a child of parent and goes with it; this object only works while it exists.
    explicit ListGrid(QWidget* parent);

    QTableView* view() const { return view_; }

    int Rows() const;
    void setRows(int rows);
    int Cols() const;
    void setCols(int cols);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int rows);

    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    // &HBBGGRR colours of a cell; 0xFFFFFFFF when the cell has none of its own.
    std::uint32_t cellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, std::uint32_t colour);
    std::uint32_t cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, std::uint32_t colour);

    double ColWidth(int col) const;
    void setColWidth(int col, double twips);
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

  private:
    void applyGeometry();
    void applySizes();
    void changed();

    QPointer<QTableView> view_;
    ListGridModel* model_; // owned by the view
    int fixedRows_ = 1;
    double left_ = DesignLeft, width_ = DesignWidth;
    int batching_ = 0;
    bool dirty_ = false;
    bool reshaped_ = true; // rows or columns came or went since the view last saw the cells
};
