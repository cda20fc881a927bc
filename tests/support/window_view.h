#pragma once

// What a window shows besides its pictures, one line a named control: its text (a box's, a label's, a
// button's, a grid's cells), a scroll bar's value and end, a tab strip's tab chosen, whether it shows and
// whether it takes input; then where the focus is and whether the strip's tabs are locked. Two views compared
// tell the lines that differ.
#include "platform/controls.h"
#include "platform/tab_strip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>

inline QStringList windowView(const QWidget* root, bool tabsLocked) {
    QStringList out;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        // The frame that shows the focus goes from control to control with it: where the focus is, is told
        // last.
        if (w->objectName().isEmpty() || w->objectName() == QLatin1String("FocusFrame") ||
            qobject_cast<const PictureBox*>(w))
            continue;
        QString line = QStringLiteral("%1%2%3").arg(w->objectName(), w->isVisibleTo(root) ? "" : " hidden",
                                                    w->isEnabled() ? "" : " disabled");
        if (const auto* l = qobject_cast<const QLabel*>(w))
            line += " \"" + l->text() + '"';
        else if (const auto* b = qobject_cast<const QLineEdit*>(w))
            line += " \"" + b->text() + '"' + (b->isReadOnly() ? " read-only" : "");
        else if (const auto* t = qobject_cast<const QPlainTextEdit*>(w))
            line += " \"" + t->toPlainText() + '"' + (t->isReadOnly() ? " read-only" : "");
        else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            line += " \"" + b->text() + '"';
        else if (const auto* s = qobject_cast<const QScrollBar*>(w))
            line += QStringLiteral(" %1 of %2").arg(s->value()).arg(s->maximum());
        else if (const auto* g = qobject_cast<const QTableWidget*>(w))
            for (int r = 0; r < g->rowCount(); ++r)
                for (int c = 0; c < g->columnCount(); ++c)
                    line += " |" + (g->item(r, c) ? g->item(r, c)->text() : QString());
        else if (const auto* t = qobject_cast<const TabStrip*>(w))
            line += " on \"" + t->caption(t->Tab()).trimmed() + '"';
        out << line;
    }
    const QWidget* focus = QApplication::focusWidget();
    out << "focus on " + (focus && root->isAncestorOf(focus) ? focus->objectName() : QStringLiteral("none"));
    out << (tabsLocked ? "tabs locked" : "tabs free");
    return out;
}

// The lines of what is shown that differ from what was expected (the order of the controls aside: a control
// raised over the others comes later), each told as "expected: ..." or "shown: ...".
inline QStringList viewDifferences(QStringList expected, QStringList shown) {
    expected.sort();
    shown.sort();
    QStringList out;
    qsizetype e = 0, s = 0;
    while (e < expected.size() || s < shown.size()) {
        if (s == shown.size() || (e < expected.size() && expected[e] < shown[s]))
            out << "expected: " + expected[e++];
        else if (e == expected.size() || shown[s] < expected[e])
            out << "shown: " + shown[s++];
        else
            ++e, ++s;
    }
    return out;
}
