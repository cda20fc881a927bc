#pragma once

#include "platform/units.h"

#include <QString>
#include <cstdint>
#include <functional>

class QAbstractItemView;
class QEvent;
class QLabel;
class QPushButton;
class QWidget;

// Building blocks of the record windows' designs (every family and the Recording windows). Places in twips,
// colours as &HBBGGRR.

// The back colour of a label that leaves it transparent.
constexpr std::uint32_t Transparent = 0xFFFFFFFF;

// A label: its caption as plain text in the program's font (bold when asked), its text colour and, unless
// Transparent, its back colour. A label given no vertical alignment stands at the top. A label made with a
// caption shows its texts whole (Label::setWholeText); one made empty, for data, shows their beginning.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, TwRect rect,
                  Qt::Alignment align, double pointSize, std::uint32_t textColour = 0,
                  std::uint32_t backColour = Transparent, bool bold = false);
// A yellow counter box of 525 x 240 twips in 8.25 points, with its tool tip. Its letter stands close beside
// it: a count wider than the box keeps the box and takes the largest smaller size that fits.
QLabel* makeCounter(QWidget* parent, const QString& name, const QString& count, double left, double top,
                    const QString& toolTip, Qt::Alignment align = Qt::AlignHCenter);
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, TwRect rect,
                        double pointSize, const QString& toolTip = {});
// A navy line from (x1, y1) to (x2, y2); only horizontal and vertical lines are drawn.
QWidget* navyLine(QWidget* parent, double x1, double y1, double x2, double y2,
                  std::uint32_t colour = 0x800000);
// A focus-in that the user or the program gave (not the window's activation, nor the return from a
// popup) goes on to `to`; one given by Tab or Shift+Tab goes on to the next control that Tab or Shift+Tab
// reaches, so that the keyboard passes the control both ways. True when the focus went on.
bool passFocusOn(QEvent* event, QWidget* to);
// While the grid has the focus its current row is drawn in the current row's colours
// (Fields::CurrentRowBack), so that the arrows that move through the rows show where they are; without the
// focus the rows look as the grid's palette draws them.
void showCurrentRowWhenFocused(QAbstractItemView* grid);
// Space and Return on a control that has the focus do what act does (a grid's double-click), as they press a
// button.
void answerButtonKeys(QWidget* control, std::function<void()> act);
// A widget's own Enabled flag, whatever its containers say.
bool ownEnabled(const QWidget* w);
