#pragma once

// Building blocks of the Select windows' designs (places in twips, colours as &HBBGGRR), and the item
// handling of their drop-down lists.
//
//   appendItem / removeItem   add or remove an item without raising the list's Click: an item added to an
//                             empty list is not chosen, and removing the chosen item leaves none chosen
//   makeButton                a button (labels: makeLabel of windows/common/widgets.h)
//   entryLook                 navy text on light grey, 9 pt: the entry controls, the lists and the
//                             readable text
//   makeCombo                 a drop-down list of the given items, none chosen, 2385 x 375 twips
//   drawnScrollBar, drawnList the diagram's scroll bar HScroll and list List2: shown, never working
//   legend                    the diagram's legend (R Records, F Fields, Fl Filters)

#include <QString>
#include <QStringList>
#include <cstdint>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QWidget;

namespace SelectControls {

void appendItem(QComboBox* c, const QString& text);
void removeItem(QComboBox* c, int index);
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QString& tip,
                        double l, double t, double w, double h);
void entryLook(QWidget* w);
QComboBox* makeCombo(QWidget* parent, const QString& name, const QStringList& items, const QString& tip,
                     double l, double t);
QScrollBar* drawnScrollBar(QWidget* parent, double l, double t, double w, double h);
QListWidget* drawnList(QWidget* parent, const QStringList& items, double l, double t, double w, double h);
// The letters at `left` and their words 300 twips to the right, `wordWidth` wide, a row every `rowStep`
// twips from `top`; the labels are named Label<n>, n counting on.
void legend(QWidget* parent, int& n, double left, double top, double rowStep, double wordWidth);

} // namespace SelectControls
