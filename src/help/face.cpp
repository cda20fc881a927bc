/*
 * Builds the labels, panels, lines and pictures that make up the plain windows. The basic
 * functions each make one widget owned by its parent, placed from twips, and return it;
 * addSignature, addRaisedEdge and addProductLines are fixed arrangements on top of addLabel and
 * addLine. Siblings stack in the order they are made, so a background panel has to be added before
 * what stands on it.
 */
#include "face.h"

#include "platform/controls.h"
#include "platform/units.h"
#include "resources.h"

#include <algorithm>

QLabel* addLabel(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                 double width, double height, const LabelLook& look, const QString& toolTip) {
    auto* label = new Label(caption, parent);
    label->setObjectName(name);
    label->setWholeText(!caption.isEmpty());
    label->setFont(programFont(look.points, look.bold));
    label->setAlignment(look.align);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, vbColor(look.fore));
    // back is 64 bits wide so that -1 can mean transparent while a colour such as 0x8000000F,
    // negative as a signed 32-bit number, still passes this test. Without the auto fill the Window
    // colour would not be painted.
    if (look.back >= 0) {
        pal.setColor(QPalette::Window, vbColor(static_cast<std::uint32_t>(look.back)));
        label->setAutoFillBackground(true);
    }
    label->setPalette(pal);
    if (!toolTip.isEmpty()) label->setToolTip(toolTip);
    placeTw(label, left, top, width, height);
    return label;
}

QFrame* addPanel(QWidget* parent, const QString& name, double left, double top, double width, double height,
                 std::uint32_t colour) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    // A palette made from one colour uses it for the window background too and derives the frame
    // shades from it, which show once a caller sets a frame style.
    panel->setPalette(QPalette(vbColor(colour)));
    placeTw(panel, left, top, width, height);
    return panel;
}

QFrame* addLine(QWidget* parent, const QString& name, double x1, double y1, double x2, double y2,
                std::uint32_t colour) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, vbColor(colour));
    line->setPalette(pal);
    // Both ends are converted before subtracting, so lines that share a coordinate meet on the
    // same pixel. The ends may come in either order; a horizontal line has no height of its own
    // and gets one pixel from the max below.
    const int left = twipsToPixels(std::min(x1, x2)), top = twipsToPixels(std::min(y1, y2));
    const int right = twipsToPixels(std::max(x1, x2)), bottom = twipsToPixels(std::max(y1, y2));
    line->setGeometry(left, top, std::max(1, right - left), std::max(1, bottom - top));
    return line;
}

QLabel* addSignature(QWidget* parent, double left, std::int64_t back) {
    // Callers centre the label with (Width - 1200) / 2, so the width below must stay in step with
    // them. It ends at 7890 + 180 = 8070, inside a window 8130 high.
    LabelLook look;
    look.points = 6.75;
    look.fore = 0x800000;
    look.back = back;
    return addLabel(parent, QStringLiteral("Label1"), QStringLiteral("- Tavorindela -"), left, 7890, 1200,
                    180, look);
}

void addRaisedEdge(QWidget* parent, double width, double height) {
    addLine(parent, QStringLiteral("Line1"), 0, 0, width, 0, 0x80000014);
    addLine(parent, QStringLiteral("Line2"), 0, 0, 0, height, 0x80000014);
    // A line's thickness grows downwards from its coordinate, so the bottom lines start above the
    // edge; at height itself the line would fall outside the window.
    addLine(parent, QStringLiteral("Line3"), 0, height - 15, width, height - 15, 0x80000015);
    addLine(parent, QStringLiteral("Line4"), 15, height - 30, width - 15, height - 30, 0x80000010);
}

PictureBox* addPicture(QWidget* parent, const QString& name, double left, double top, double width,
                       double height, const QString& resource) {
    auto* picture = new PictureBox(parent);
    picture->setObjectName(name);
    picture->Stretch = true;
    picture->moveTw(left, top);
    picture->setSizeTw(width, height);
    picture->setPicture(resourcePicture(resource));
    return picture;
}

void addProductLines(QWidget* parent, const ProductLine& product, const ProductLine& version,
                     const ProductLine& language, std::int64_t back) {
    // back is not passed on to the product name, which stays transparent. The heights 360, 240 and
    // 210 are fixed here, so the caller's tops must leave room for them: in the About window 4050
    // + 360 ends above 4530.
    LabelLook name;
    name.points = 11.25;
    name.bold = true;
    name.fore = 0x800000;
    addLabel(parent, product.name, QStringLiteral("Tavorindela"), product.left, product.top, product.width,
             360, name);
    LabelLook versionLook;
    versionLook.bold = true;
    versionLook.back = back;
    addLabel(parent, version.name, QStringLiteral("Version VQ-1.01/EN"), version.left, version.top,
             version.width, 240, versionLook);
    LabelLook english;
    english.points = 6.75;
    english.back = back;
    addLabel(parent, language.name, QStringLiteral("English Version"), language.left, language.top,
             language.width, 210, english);
}
