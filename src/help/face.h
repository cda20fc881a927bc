#pragma once

#include <QFrame>

class PictureBox;
#include <QLabel>
#include <QString>
#include <cstdint>

// The look shared by the windows that hold no data (Report, start-up, help pages, About):
// labels, lines and panels placed in twips with the program's colours and font.

struct LabelLook {
    double points = 8.25;
    bool bold = false;
    std::uint32_t fore = 0x000000; // &HBBGGRR
    std::int64_t back = -1;        // &HBBGGRR, or -1 for a transparent label
    Qt::Alignment align = Qt::AlignHCenter | Qt::AlignTop;
};

// A label made with a caption shows its texts whole (Label::setWholeText).
QLabel* addLabel(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                 double width, double height, const LabelLook& look, const QString& toolTip = QString());

// A filled rectangle without border.
QFrame* addPanel(QWidget* parent, const QString& name, double left, double top, double width, double height,
                 std::uint32_t colour);

// A horizontal or vertical line one pixel thick, from (x1, y1) to (x2, y2).
QFrame* addLine(QWidget* parent, const QString& name, double x1, double y1, double x2, double y2,
                std::uint32_t colour);

// The small navy "- Tavorindela -" (Label1) near the bottom edge, 1200 twips wide from left.
QLabel* addSignature(QWidget* parent, double left, std::int64_t back = -1);

// The raised edge along the top, left and bottom sides of a window (Line1 to Line4).
void addRaisedEdge(QWidget* parent, double width, double height);

// A stretched picture from the program's resources, placed in twips.
PictureBox* addPicture(QWidget* parent, const QString& name, double left, double top, double width,
                       double height, const QString& resource);

// The product lines of the start-up and About windows: "Tavorindela" (bold 11.25 pt, navy),
// "Version VQ-1.01/EN" (bold) and "English Version" (6.75 pt), each named and placed by the caller;
// back is the background of the two smaller lines (-1 transparent).
struct ProductLine {
    QString name;
    double left, top, width;
};
void addProductLines(QWidget* parent, const ProductLine& product, const ProductLine& version,
                     const ProductLine& language, std::int64_t back = -1);
