#include "select_controls.h"

#include "platform/controls.h"
#include "platform/units.h"
#include "windows/common/fields.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace SelectControls {

using Fields::LightGrey;
using Fields::Navy;

// The combo boxes are drop-down lists whose Click runs when code or the user changes the chosen
// item. Adding and removing items raise nothing: an item added to an empty list is not chosen, and
// removing the chosen item leaves none chosen.
void appendItem(QComboBox* c, const QString& text) {
    const QSignalBlocker quiet(c);
    const int chosen = c->currentIndex();
    c->addItem(text);
    c->setCurrentIndex(chosen);
}

void removeItem(QComboBox* c, int index) {
    if (index < 0 || index >= c->count()) return;
    const QSignalBlocker quiet(c);
    int chosen = c->currentIndex();
    c->removeItem(index);
    if (chosen == index)
        chosen = -1;
    else if (chosen > index)
        --chosen;
    c->setCurrentIndex(chosen);
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, double l, double t, double w,
                  double h, double points, Qt::Alignment align, std::uint32_t fore, std::uint32_t back,
                  bool bold) {
    auto* label = new QLabel(caption, parent);
    if (!name.isEmpty()) label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(programFont(points, bold));
    label->setAlignment(align);
    Fields::setForeColor(label, fore);
    if (back != 0xFFFFFFFF) Fields::setBackColor(label, back);
    placeTw(label, l, t, w, h);
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QString& tip,
                        double l, double t, double w, double h) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFont(programFont(8.25));
    b->setToolTip(tip);
    b->setAutoDefault(false);
    placeTw(b, l, t, w, h);
    return b;
}

// Navy text on light grey, 9 pt: the entry controls, the lists and the readable text.
void entryLook(QWidget* w) {
    w->setFont(programFont(9));
    QPalette pal = w->palette();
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
        const QSignalBlocker quiet(c);
        c->addItems(items);
        c->setCurrentIndex(-1);
    }
    c->setMaxVisibleItems(16);
    placeTw(c, l, t, 2385, 375);
    return c;
}

// A line of the window's border, one pixel thick.
void borderLine(QWidget* parent, double l, double t, double w, double h, std::uint32_t colour) {
    auto* line = new QFrame(parent);
    Fields::setBackColor(line, colour);
    line->setGeometry(twipsToPixels(l), twipsToPixels(t), std::max(1, twipsToPixels(w)),
                      std::max(1, twipsToPixels(h)));
}

} // namespace SelectControls
