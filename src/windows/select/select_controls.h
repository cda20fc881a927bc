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
//   Diagram                   the drawn workflow along the bottom of a Select window

#include <QString>
#include <QStringList>
#include <Qt>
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
// The drawn workflow along the bottom of a Select window: the functions of the kind's other windows, shown
// and never working. Its labels and buttons are named Label<n> and Command<n>, n counting on from 14 in the
// order they are drawn.
class Diagram {
  public:
    // The steps of the other windows are drawn as disabled buttons, or as labels.
    enum class StepLook { Buttons, Labels };
    Diagram(QWidget* root, StepLook steps);

    // A window's caption, 255 twips high, black on light grey.
    void caption(const QString& text, double l, double t, double w);
    // A step (a button of the window drawn): a disabled button of 1095 x 300 twips, or a label of 900 x 255.
    void step(const QString& text, double l, double t);
    // The scroll bar HScroll, and "Previous   -   Next" under it, as wide.
    void scrollBar(double l, double t, double w, double h);
    // The field list List2.
    QListWidget* list(const QStringList& items, double l, double t, double w, double h);
    // A navy line joining steps.
    void line(double x1, double y1, double x2, double y2);
    // The legend: the letters (R Records, F Fields, Fl Filters) at `left` and their words 300 twips to the
    // right, `wordWidth` wide, a row every `rowStep` twips from `top`.
    void legend(double left, double top, double rowStep, double wordWidth);

  private:
    static constexpr Qt::Alignment Centred = Qt::AlignHCenter | Qt::AlignVCenter;
    QString nextName(const char* prefix);
    QWidget* root_;
    StepLook steps_;
    int n_ = 14;
};

} // namespace SelectControls
