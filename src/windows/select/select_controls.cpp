/*
 * Makes the widgets of the Select windows with one look, placed by the measures the caller gives,
 * and changes combo box lists without raising their signals. The free functions return the widget
 * for the caller to keep and connect, while Diagram draws a picture of labels, lines and disabled
 * controls on one root widget and numbers most of their names from a single counter. Widgets
 * created here directly are given a parent, which owns them.
 */
#include "select_controls.h"

#include "platform/controls.h"
#include "platform/units.h"
#include "windows/common/fields.h"
#include "windows/common/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace SelectControls {

using Fields::LightGrey;
using Fields::Navy;

// The combo boxes are drop-down lists whose Click runs when code or the user changes the chosen
// item. Adding and removing items raise nothing: an item added to an empty list is not chosen, and
// removing the chosen item leaves none chosen.
void appendItem(QComboBox* c, const QString& text) {
    const QSignalBlocker quiet(c);
    // Qt chooses the first item added to an empty list by itself; putting the old index back, here
    // -1, undoes that before the blocker lets signals through again.
    const int chosen = c->currentIndex();
    c->addItem(text);
    c->setCurrentIndex(chosen);
}

void removeItem(QComboBox* c, int index) {
    if (index < 0 || index >= c->count()) return;
    const QSignalBlocker quiet(c);
    // With item 3 chosen, removing item 1 gives 2, removing item 5 keeps 3, and removing item 3
    // gives -1, where Qt would choose a neighbour.
    int chosen = c->currentIndex();
    c->removeItem(index);
    if (chosen == index)
        chosen = -1;
    else if (chosen > index)
        --chosen;
    c->setCurrentIndex(chosen);
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QString& tip,
                        double l, double t, double w, double h) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFont(programFont(8.25));
    b->setToolTip(tip);
    // In a dialog, Enter would otherwise press an auto-default button.
    b->setAutoDefault(false);
    placeTw(b, l, t, w, h);
    return b;
}

// Navy text on light grey, 9 pt: the entry controls, the lists and the readable text.
void entryLook(QWidget* w) {
    w->setFont(programFont(9));
    QPalette pal = w->palette();
    // Different widgets paint their background and text from different roles, so all of them are
    // set for one look to fit each.
    for (auto role : {QPalette::Base, QPalette::Button, QPalette::Window})
        pal.setColor(role, vbColor(LightGrey));
    for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        pal.setColor(role, vbColor(Navy));
    w->setPalette(pal);
}

QComboBox* makeCombo(QWidget* parent, const QString& name, const QStringList& items, const QString& tip,
                     double l, double t) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    entryLook(c);
    c->setToolTip(tip);
    {
        // Filling the list chooses its first item; that is undone while signals are still blocked.
        const QSignalBlocker quiet(c);
        c->addItems(items);
        c->setCurrentIndex(-1);
    }
    c->setMaxVisibleItems(16);
    placeTw(c, l, t, 2385, 375);
    return c;
}

Diagram::Diagram(QWidget* root, StepLook steps) : root_(root), steps_(steps) {}

QString Diagram::nextName(const char* prefix) {
    // Labels and buttons share the counter: with n_ at 4, a label is Label4 and the button after
    // it Command5.
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n_++);
}

void Diagram::caption(const QString& text, double l, double t, double w) {
    makeLabel(root_, nextName("Label"), text, {l, t, w, 255}, Centred, 9, 0, LightGrey);
}

void Diagram::step(const QString& text, double l, double t) {
    // The same step is drawn as a plain label or as a button; the button is disabled and takes no
    // focus, as it is only part of the picture.
    if (steps_ == StepLook::Labels) {
        makeLabel(root_, nextName("Label"), text, {l, t, 900, 255}, Centred, 8.25, 0, LightGrey);
        return;
    }
    auto* b = new QPushButton(text, root_);
    b->setObjectName(nextName("Command"));
    b->setFont(programFont(8.25));
    b->setEnabled(false);
    b->setFocusPolicy(Qt::NoFocus);
    placeTw(b, l, t, 1095, 300);
}

void Diagram::scrollBar(double l, double t, double w, double h) {
    auto* scroll = new QScrollBar(Qt::Horizontal, root_);
    scroll->setObjectName(QStringLiteral("HScroll"));
    scroll->setEnabled(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    placeTw(scroll, l, t, w, h);
    // The caption stands 15 below the bar: a bar at 1000 with a height of 255 has it at 1270.
    makeLabel(root_, nextName("Label"), QStringLiteral("Previous   -   Next"), {l, t + h + 15, w, 210},
              Centred, 6.75, Navy);
}

QListWidget* Diagram::list(const QStringList& items, double l, double t, double w, double h) {
    auto* list = new QListWidget(root_);
    list->setObjectName(QStringLiteral("List2"));
    list->setFont(programFont(8.25));
    list->addItems(items);
    list->setEnabled(false);
    placeTw(list, l, t, w, h);
    return list;
}

void Diagram::line(double x1, double y1, double x2, double y2) {
    navyLine(root_, x1, y1, x2, y2);
}

void Diagram::legend(double left, double top, double rowStep, double wordWidth) {
    const std::pair<const char*, const char*> entries[] = {
        {"R", "Records"}, {"F", "Fields"}, {"Fl", "Filters"}};
    // The bound has to match the number of entries. With top 600 and rowStep 270, the rows stand
    // at 600, 870 and 1140.
    for (int i = 0; i < 3; ++i) {
        const double rowTop = top + rowStep * i;
        makeLabel(root_, nextName("Label"), QString::fromLatin1(entries[i].first), {left, rowTop, 240, 240},
                  Qt::AlignLeft | Qt::AlignVCenter, 8.25, 0);
        makeLabel(root_, nextName("Label"), QString::fromLatin1(entries[i].second),
                  {left + 300, rowTop, wordWidth, 240}, Qt::AlignLeft | Qt::AlignVCenter, 8.25, Navy);
    }
}

} // namespace SelectControls
